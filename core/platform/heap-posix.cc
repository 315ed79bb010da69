#include "platform/heap.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillon {

void UseOneHeapForAllThreads() {
#if defined(__GLIBC__)
  // glibc gives threads arenas of their own; one arena makes freed memory reusable by all.
  mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace quillon
