#include "platform/shut_down.h"

#include <cstdlib>

#include "platform/file_ops.h"

namespace quillon {

namespace {

// Made before ShutDown is registered, so it is still alive when ShutDown runs at exit.
std::string& DirectoryToRemove() {
  static std::string directory;
  return directory;
}

}  // namespace

void RegisterShutDown() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  DirectoryToRemove();
  std::atexit(ShutDown);
}

void RemoveAtShutDown(const std::string& directory) { DirectoryToRemove() = directory; }

void ShutDown() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string& directory = DirectoryToRemove();
  if (!directory.empty()) RemoveDirectoryTree(directory);
  directory.clear();
}

}  // namespace quillon
