#pragma once

#include <string>
#include <vector>

namespace quillon {

// A fresh private directory for one test, removed with everything in it at scope exit.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return m_path; }
  // path() joined with name.
  std::string File(const std::string& name) const;

 private:
  std::string m_path;
};

// The names in a directory, sorted, without "." and ".."; none when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);

}  // namespace quillon
