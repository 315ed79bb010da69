/*
 * Checks ToolTimeLimitFromText against a table of texts and the limits they should give.
 */
#include "window/tool_time_limit.h"

#include <gtest/gtest.h>

#include "tools/console_runner.h"

namespace quillon {
namespace {

TEST(ToolTimeLimitTest, ReadsWholeMillisecondsAndFallsBackOnAnythingElse) {
  using std::chrono::milliseconds;
  struct Case {
    const char* text;
    milliseconds limit;
  };
  // The bounds 1 and 86400000 are accepted; one past a day, zero, signs, a space, a unit, a
  // fraction and a twelve-digit text each fall back to kToolTimeLimit.
  const Case cases[] = {
      {nullptr, kToolTimeLimit},    {"1000", milliseconds(1000)},
      {"1", milliseconds(1)},       {"86400000", milliseconds(86'400'000)},
      {"86400001", kToolTimeLimit}, {"999999999999", kToolTimeLimit},
      {"0", kToolTimeLimit},        {"", kToolTimeLimit},
      {"-5", kToolTimeLimit},       {"+5", kToolTimeLimit},
      {" 5", kToolTimeLimit},       {"5s", kToolTimeLimit},
      {"1.5", kToolTimeLimit},
  };
  for (const Case& c : cases) {
    // A null text is shown as "(unset)" in the failure message.
    EXPECT_EQ(ToolTimeLimitFromText(c.text), c.limit) << (c.text ? c.text : "(unset)");
  }
}

}  // namespace
}  // namespace quillon
