#pragma once

#include <cstddef>

namespace quillon {

// Tells the system that the buffer is about to be filled from start to end, so that it
// can back it with large pages. A byte set of a few MiB turns into tens of MiB of text,
// and faulting that in 4 KiB at a time costs more than writing it. A hint only: it
// changes no content and may do nothing.
void AdviseLargeBuffer(void* data, size_t size);

}  // namespace quillon
