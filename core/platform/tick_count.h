#pragma once

#include <cstdint>

namespace quillon {

// Milliseconds of a monotonic clock, modulo 2^32 (platform code).
uint32_t TickCount();

}  // namespace quillon
