/*
 * Rounds the buffer inward to whole 2 MiB boundaries and asks for huge pages over that span; where
 * MADV_HUGEPAGE is undefined it does nothing.
 */
#include <sys/mman.h>

#include <cstdint>

#include "platform/large_buffer.h"

namespace quillon {

void AdviseLargeBuffer(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace quillon
