#include "testsupport/scoped_temp_dir.h"

#include <cstdlib>
#include <stdexcept>

#include "tools/file_ops.h"

namespace quillon {

ScopedTempDir::ScopedTempDir() {
  auto dir = MakePrivateDirectory(SystemTempDirectory());
  if (!dir) throw std::runtime_error("cannot make a temporary directory");
  m_path = *dir;
}

ScopedTempDir::~ScopedTempDir() { RemoveDirectoryTree(m_path); }

std::string ScopedTempDir::File(const std::string& name) const { return m_path + "/" + name; }

}  // namespace quillon
