// Stands in for ndisasm.exe in ecx_asm's tests: a run told to skip to a later place ("-e")
// fails at once with a message and status 3; the plain run waits a while and ends without
// a word, so that the failure comes while it is still needed. With STAND_IN_HANG set in
// the environment every run sleeps forever.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>
#include <string_view>

int main() {
  if (::GetEnvironmentVariableW(L"STAND_IN_HANG", nullptr, 0) != 0) ::Sleep(INFINITE);
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; argv != nullptr && i < count; ++i) {
    if (std::wcscmp(argv[i], L"-e") == 0) {
      constexpr std::string_view kMessage = "ndisasm: cannot read piece\n";
      DWORD written = 0;
      ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), kMessage.data(),
                  static_cast<DWORD>(kMessage.size()), &written, nullptr);
      return 3;
    }
  }
  ::Sleep(3000);
  return 0;
}
