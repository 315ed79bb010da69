/*
 * Turns off mmap allocation and sets a 1 GiB trim threshold, so freed large buffers stay in the
 * heap for reuse.
 */
#include "testsupport/bench_heap.h"

#include <malloc.h>

namespace quillon {

void KeepLargeBuffersInHeap() {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace quillon
