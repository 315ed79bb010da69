#include <windows.h>

#include <string>

#include "platform/program_folder.h"
#include "platform/windows_text-win32.h"

namespace quillon {

std::string ProgramFolder() {
  // Paths may exceed MAX_PATH: grow until the whole name fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  // Keep the separator of a drive's root: "C:\".
  return WideToUtf8(path.substr(0, slash == 2 && path[1] == L':' ? 3 : slash));
}

bool EnterProgramFolder() {
  const std::string folder = ProgramFolder();
  return !folder.empty() && ::SetCurrentDirectoryW(Utf8ToWide(folder).c_str()) != 0;
}

}  // namespace quillon
