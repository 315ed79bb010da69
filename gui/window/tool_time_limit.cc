/*
 * ToolTimeLimitSetting hands the environment variable's text to ToolTimeLimitFromText, which gives
 * kToolTimeLimit for any text it rejects.
 */
#include "window/tool_time_limit.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/console_runner.h"

namespace quillon {

std::chrono::milliseconds ToolTimeLimitFromText(const char* text) {
  constexpr int64_t kMaxMs = int64_t{24} * 60 * 60 * 1000;
  if (text == nullptr) return kToolTimeLimit;
  const std::string_view digits(text);
  // At most nine digits keep ms below 10^9, so the loop cannot overflow; "86400001" passes here
  // and fails the one-day check below.
  if (digits.empty() || digits.size() > 9) return kToolTimeLimit;
  int64_t ms = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return kToolTimeLimit;
    ms = ms * 10 + (c - '0');
  }
  if (ms < 1 || ms > kMaxMs) return kToolTimeLimit;
  return std::chrono::milliseconds(ms);
}

std::chrono::milliseconds ToolTimeLimitSetting() {
  return ToolTimeLimitFromText(std::getenv(kToolTimeLimitVariable));
}

}  // namespace quillon
