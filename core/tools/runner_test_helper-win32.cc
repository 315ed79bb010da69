// A program whose behaviour the Windows console runner tests choose by its first argument.
//   big N          N MiB of numbered lines to stdout and as much to stderr, interleaved
//   stderr         a line on stderr only
//   zero           "before", a zero byte, "after"
//   noeol          two lines, the last without a line end
//   grandchild MS  exits at once; a child it started writes a line after MS ms, then exits
//   hang FILE      starts a child, writes "<own pid> <child pid>" to FILE, both sleep forever
//   runner FILE    starts "hang FILE" through the console runner and ends without finishing
//   exit N         exits with status N
//   stdin          reads standard input and prints how many bytes it had
//   args ...       prints each further argument, as UTF-8, on a line of its own
//   whoami         prints the path of its own executable as UTF-8
//   sleep          sleeps forever (the child of "hang")

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windows_text-win32.h"
#include "tools/console_runner.h"

namespace {

void Write(DWORD which, std::string_view text) {
  const HANDLE out = ::GetStdHandle(which);
  while (!text.empty()) {
    DWORD n = 0;
    if (!::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr)) {
      ::ExitProcess(3);
    }
    text.remove_prefix(n);
  }
}

std::wstring OwnPath() {
  wchar_t path[32768];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, n);
}

// Starts this program again with mode and returns its process id; handles are inherited.
DWORD StartSelf(const std::wstring& mode) {
  std::wstring command_line = L"\"" + OwnPath() + L"\" " + mode;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    ::ExitProcess(2);
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return info.dwProcessId;
}

int Big(int mebibytes) {
  const size_t limit = static_cast<size_t>(mebibytes) << 20;
  std::string chunk;
  size_t written = 0;
  for (long line = 0; written < limit; ++line) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%09ld\n", line);
    chunk.append(text, static_cast<size_t>(n));
    if (chunk.size() >= 4096) {
      Write(STD_OUTPUT_HANDLE, chunk);
      Write(STD_ERROR_HANDLE, chunk);
      written += chunk.size();
      chunk.clear();
    }
  }
  return 0;
}

int Hang(const std::wstring& file) {
  const DWORD child = StartSelf(L"sleep");
  const std::wstring temp = file + L".part";
  FILE* out = ::_wfopen(temp.c_str(), L"wb");
  if (out == nullptr) return 2;
  std::fprintf(out, "%lu %lu\n", ::GetCurrentProcessId(), child);
  std::fclose(out);
  if (!::MoveFileW(temp.c_str(), file.c_str())) return 2;
  ::Sleep(INFINITE);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  const std::wstring mode = argv[1];
  const std::wstring value = argc > 2 ? argv[2] : L"0";
  const int number = ::_wtoi(value.c_str());
  if (mode == L"big") return Big(number);
  if (mode == L"stderr") {
    Write(STD_ERROR_HANDLE, "only on stderr\n");
    return 0;
  }
  if (mode == L"zero") {
    Write(STD_OUTPUT_HANDLE, std::string_view("before\0after", 12));
    return 0;
  }
  if (mode == L"noeol") {
    Write(STD_OUTPUT_HANDLE, "first\nlast");
    return 0;
  }
  if (mode == L"grandchild") {
    StartSelf(L"late " + value);
    Write(STD_OUTPUT_HANDLE, "parent\n");
    return 0;
  }
  if (mode == L"late") {
    ::Sleep(static_cast<DWORD>(number));
    Write(STD_OUTPUT_HANDLE, "grandchild\n");
    return 0;
  }
  if (mode == L"hang") return Hang(value);
  if (mode == L"sleep") ::Sleep(INFINITE);
  if (mode == L"runner") {
    const std::string self = quillon::WideToUtf8(OwnPath());
    quillon::ConsoleToolRun run({self, "hang", quillon::WideToUtf8(value)}, {});
    // Wait until the tool has started its child, then end as a crash would: no destructor
    // runs, only the system closes what the process held.
    for (int i = 0; i < 1000 && ::GetFileAttributesW(value.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i) {
      ::Sleep(10);
    }
    ::TerminateProcess(::GetCurrentProcess(), 7);
  }
  if (mode == L"exit") return number;
  if (mode == L"stdin") {
    char buffer[256];
    size_t total = 0;
    DWORD n = 0;
    BOOL ok;
    while (
        (ok = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr)) &&
        n > 0) {
      total += n;
    }
    Write(STD_OUTPUT_HANDLE, std::to_string(total) + (ok ? " eof\n" : " error\n"));
    return 0;
  }
  if (mode == L"args") {
    for (int i = 2; i < argc; ++i) Write(STD_OUTPUT_HANDLE, quillon::WideToUtf8(argv[i]) + "\n");
    return 0;
  }
  if (mode == L"whoami") {
    Write(STD_OUTPUT_HANDLE, quillon::WideToUtf8(OwnPath()) + "\n");
    return 0;
  }
  return 2;
}
