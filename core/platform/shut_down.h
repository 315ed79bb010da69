#pragma once

#include <string>

namespace quillon {

// Registers ShutDown to run once when the process ends normally. Call before the window
// is made.
void RegisterShutDown();

// The private temporary directory that ShutDown removes, with whatever is left in it.
void RemoveAtShutDown(const std::string& directory);

// Runs the end of the program; later calls do nothing.
void ShutDown();

}  // namespace quillon
