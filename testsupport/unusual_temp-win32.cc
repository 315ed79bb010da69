/*
 * Makes a fresh folder with a fixed name under the system temporary directory, points TMP and TEMP
 * at it, and removes it at destruction.
 */
#include "testsupport/unusual_temp-win32.h"

#include <windows.h>

#include <stdexcept>

#include "platform/file_ops.h"
#include "platform/windows_text-win32.h"

namespace quillon {

namespace {

std::string MakeFolder() {
  const std::string path = SystemTempDirectory() +
                           "\\Quillon \xE6\xB5\x8B\xE8\xAF\x95 "
                           "\xE4\xB8\xB4\xE6\x97\xB6\xE7\x9B\xAE\xE5\xBD\x95";  // 测试 临时目录
  RemoveDirectoryTree(path);
  if (!::CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr)) {
    throw std::runtime_error("cannot make the unusual temporary folder");
  }
  return path;
}

}  // namespace

// m_path is declared before the two ScopedEnv members, so the folder exists before TMP and TEMP
// name it.
ScopedUnusualTemp::ScopedUnusualTemp()
    : m_path(MakeFolder()), m_tmp("TMP", m_path), m_temp("TEMP", m_path) {}

ScopedUnusualTemp::~ScopedUnusualTemp() { RemoveDirectoryTree(m_path); }

}  // namespace quillon
