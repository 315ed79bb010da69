#pragma once

namespace quillon {

// Keeps large buffers in the heap so that every size is measured on reused memory.
// Otherwise glibc maps a fresh region for each buffer above 32 MiB and the kernel zeroes it
// on every iteration, which times the allocator's threshold rather than the code.
void KeepLargeBuffersInHeap();

}  // namespace quillon
