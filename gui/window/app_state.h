#pragma once

#include <chrono>

#include "platform/temp_path.h"
#include "text/codepage.h"
#include "tools/console_runner.h"

namespace quillon {

// The only values the program keeps outside its controls.
struct AppState {
  CodePage code_page = CodePage::kUtf8;
  TempPaths temp;  // fixed by StartUp for the life of the process
  std::chrono::milliseconds tool_time_limit = kToolTimeLimit;
};

}  // namespace quillon
