#pragma once

#include <string>

#include "testsupport/scoped_temp_dir.h"

namespace quillon {

// A small tmpfs mounted on a fresh folder for one test and detached at scope exit, also
// when the test fails. Mounting needs root (CAP_SYS_ADMIN); error() says why it failed.
class ScopedTmpfs {
 public:
  // options: tmpfs mount options such as "size=16k".
  explicit ScopedTmpfs(const std::string& options, bool read_only = false);
  ~ScopedTmpfs();
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return m_mounted; }
  // The reason the mount failed, for a skip message.
  const std::string& error() const { return m_error; }
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  ScopedTempDir m_parent;
  std::string m_path;
  bool m_mounted = false;
  std::string m_error;
};

// Fills the file system that holds folder until it is full: writes one file, "filler", as
// large as it can grow. False when the disk did not report itself full.
bool FillFileSystem(const std::string& folder);

}  // namespace quillon
