#pragma once

#include <chrono>

namespace quillon {

// The environment variable that sets the tool time limit, in milliseconds. A testing aid:
// tests that wait for a hanging tool to be stopped set a short limit instead of waiting out
// the real one.
inline constexpr const char* kToolTimeLimitVariable = "QUILLON_TOOL_TIME_LIMIT_MS";

// The limit a setting's text gives: a whole number of milliseconds from 1 to one day,
// digits only. Anything else, and no text at all (nullptr), gives kToolTimeLimit.
std::chrono::milliseconds ToolTimeLimitFromText(const char* text);

// ToolTimeLimitFromText of kToolTimeLimitVariable; read once, when the program starts.
std::chrono::milliseconds ToolTimeLimitSetting();

}  // namespace quillon
