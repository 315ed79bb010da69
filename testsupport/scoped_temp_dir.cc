/*
 * Makes a private folder under the system temporary directory or throws, removes the whole tree at
 * destruction, and lists a directory with readdir, sorted so the order does not depend on the file
 * system.
 */
#include "testsupport/scoped_temp_dir.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/file_ops.h"

namespace quillon {

ScopedTempDir::ScopedTempDir() {
  auto dir = MakePrivateDirectory(SystemTempDirectory());
  if (!dir) throw std::runtime_error("cannot make a temporary directory");
  m_path = *dir;
}

ScopedTempDir::~ScopedTempDir() { RemoveDirectoryTree(m_path); }

// Here an empty name gives the path with a trailing slash.
std::string ScopedTempDir::File(const std::string& name) const { return m_path + "/" + name; }

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quillon
