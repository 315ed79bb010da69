#pragma once

#include <string>

namespace quillon {

// The folder that holds the running executable, or empty when it cannot be found
// (platform code).
std::string ProgramFolder();

// Makes the program's folder the current directory; false when that fails.
bool EnterProgramFolder();

}  // namespace quillon
