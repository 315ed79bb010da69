#pragma once

#include "platform/temp_path.h"
#include "text/codepage.h"

namespace quillon {

// The only values the program keeps outside its controls.
struct AppState {
  CodePage code_page = CodePage::kUtf8;
  TempPaths temp;  // fixed by StartUp for the life of the process
};

}  // namespace quillon
