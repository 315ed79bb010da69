#include "platform/large_buffer.h"

namespace quillon {

// Large pages on Windows need a privilege that ordinary users lack, and cannot back memory
// that is already reserved; the hint has nothing to do there.
void AdviseLargeBuffer(void*, size_t) {}

}  // namespace quillon
