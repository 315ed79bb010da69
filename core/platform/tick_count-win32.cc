#include <windows.h>

#include "platform/tick_count.h"

namespace quillon {

// Milliseconds since the system started, already modulo 2^32.
uint32_t TickCount() { return ::GetTickCount(); }

}  // namespace quillon
