/*
 * Makes a private folder under the system temporary directory or throws, removes the whole tree at
 * destruction, and lists a directory through the wide-character find functions, sorted by name.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/file_ops.h"
#include "platform/windows_text-win32.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {

ScopedTempDir::ScopedTempDir() {
  auto dir = MakePrivateDirectory(SystemTempDirectory());
  if (!dir) throw std::runtime_error("cannot make a temporary directory");
  m_path = *dir;
}

ScopedTempDir::~ScopedTempDir() { RemoveDirectoryTree(m_path); }

std::string ScopedTempDir::File(const std::string& name) const {
  // An empty name gives the directory itself, not a path that ends in a separator.
  return name.empty() ? m_path : m_path + kPathSeparator + name;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  // The "\\*" pattern matches every entry; each name comes back in UTF-16 and is converted to
  // UTF-8.
  const HANDLE find = ::FindFirstFileW((Utf8ToWide(directory) + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = WideToUtf8(entry.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quillon
