#include <windows.h>

#include <cstdlib>

#include "platform/windows_text-win32.h"
#include "testsupport/scoped_env.h"

namespace quillon {

namespace {

// The C runtime's copy and the process environment that the system reads (GetTempPath,
// CreateProcess) both change.
void Set(const char* name, const std::string* value) {
  const std::wstring wide_name = Utf8ToWide(name);
  const std::wstring wide_value = value != nullptr ? Utf8ToWide(*value) : std::wstring();
  ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
  ::SetEnvironmentVariableW(wide_name.c_str(), value != nullptr ? wide_value.c_str() : nullptr);
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
  if (const wchar_t* old = ::_wgetenv(Utf8ToWide(name).c_str())) m_old = WideToUtf8(old);
  Set(name, &value);
}

ScopedEnv::~ScopedEnv() { Set(m_name, m_old ? &*m_old : nullptr); }

}  // namespace quillon
