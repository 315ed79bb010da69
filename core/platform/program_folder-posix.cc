/*
 * Reads the executable's path through /proc/self/exe and cuts it at the last slash. A result that
 * fills the whole PATH_MAX buffer counts as failure, since it may be truncated.
 */
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/program_folder.h"

namespace quillon {

std::string ProgramFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
  path.resize(static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool EnterProgramFolder() {
  const std::string folder = ProgramFolder();
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

}  // namespace quillon
