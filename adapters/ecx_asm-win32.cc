// ecx_asm for Windows: the disassembler Quillon runs. It runs ndisasm.exe (beside it, else
// on the search path) with its own arguments and, once it has ended, copies ndisasm's
// standard output in the line form the listing reads: one line per instruction (the continuation
// lines of a long instruction joined to it), each ended by "\r\n". Standard error goes straight
// through; the exit status is ndisasm's.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/adapter-win32.h"
#include "adapters/disasm_lines.h"

namespace {

constexpr char kName[] = "ecx_asm";

bool WriteAll(HANDLE out, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

int main() {
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const std::wstring ndisasm = quillon::ToolBesideAdapter(L"ndisasm.exe");
  if (ndisasm.empty()) {
    std::fprintf(stderr, "%s: ndisasm.exe not found beside ecx_asm or on PATH\n", kName);
    return 127;
  }
  const quillon::ToolCall call = quillon::AsciiToolCall(quillon::AdapterArguments());

  // ndisasm writes its listing into a file rather than a pipe: it writes a few kilobytes at
  // a time, and under wine every one of those writes into a pipe is a round trip through
  // the wine server that costs several times ndisasm's own work. The file goes when its
  // last handle closes, even if both programs are killed.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  wchar_t temp_folder[MAX_PATH + 1];
  wchar_t temp_name[MAX_PATH + 1];
  const DWORD folder_length = ::GetTempPathW(MAX_PATH + 1, temp_folder);
  if (folder_length == 0 || folder_length > MAX_PATH ||
      ::GetTempFileNameW(temp_folder, L"ecx", 0, temp_name) == 0) {
    quillon::ReportError(kName, "cannot make a temporary file", ::GetLastError());
    return 126;
  }
  const HANDLE listing =
      ::CreateFileW(temp_name, GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (listing == INVALID_HANDLE_VALUE) {
    const DWORD create_error = ::GetLastError();
    ::DeleteFileW(temp_name);
    quillon::ReportError(kName, "cannot make a temporary file", create_error);
    return 126;
  }

  const HANDLE job = quillon::MakeToolJob(0);
  PROCESS_INFORMATION info{};
  DWORD error = 0;
  const bool started =
      quillon::StartSuspended(ndisasm, call, ::GetStdHandle(STD_INPUT_HANDLE), listing,
                              ::GetStdHandle(STD_ERROR_HANDLE), &info, &error);
  if (!started) {
    ::CloseHandle(listing);
    quillon::ReportError(kName, "cannot run ndisasm.exe", error);
    return 126;
  }
  if (job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);

  // ndisasm wrote through the same file object: back to its start.
  LARGE_INTEGER start{};
  ::SetFilePointerEx(listing, start, nullptr, FILE_BEGIN);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::vector<char> in(1 << 20);
  std::string converted;
  converted.reserve(2 * in.size());
  quillon::DisasmLineJoiner joiner;
  bool output_ok = true;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(listing, in.data(), static_cast<DWORD>(in.size()), &n, nullptr) || n == 0) {
      break;
    }
    converted.clear();
    joiner.Add(std::string_view(in.data(), n), &converted);
    if (!WriteAll(out, converted)) {
      output_ok = false;  // Our reader went away.
      break;
    }
  }
  ::CloseHandle(listing);
  if (output_ok) {
    converted.clear();
    joiner.Finish(&converted);
    output_ok = WriteAll(out, converted);
  }
  if (!output_ok) return 1;
  return static_cast<int>(status);
}
