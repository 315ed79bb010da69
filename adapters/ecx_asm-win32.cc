// ecx_asm for Windows: the disassembler Quillon runs. It runs ndisasm.exe (beside it, else
// on the search path) with its own arguments and copies ndisasm's standard output in the
// line form the listing reads: one line per instruction (the continuation lines of a long
// instruction joined to it), each ended by "\r\n". Standard error goes straight through;
// the exit status is ndisasm's.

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

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  // A large pipe: ndisasm writes tens of megabytes for a few megabytes of code.
  if (!::CreatePipe(&read_end, &write_end, &inherit, 1 << 20)) {
    quillon::ReportError(kName, "cannot make a pipe", ::GetLastError());
    return 126;
  }
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  const HANDLE job = quillon::MakeToolJob(0);
  PROCESS_INFORMATION info{};
  DWORD error = 0;
  const bool started =
      quillon::StartSuspended(ndisasm, call, ::GetStdHandle(STD_INPUT_HANDLE), write_end,
                              ::GetStdHandle(STD_ERROR_HANDLE), &info, &error);
  ::CloseHandle(write_end);
  if (!started) {
    ::CloseHandle(read_end);
    quillon::ReportError(kName, "cannot run ndisasm.exe", error);
    return 126;
  }
  if (job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);

  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  std::vector<char> in(1 << 18);
  std::string converted;
  converted.reserve(2 * in.size());
  quillon::DisasmLineJoiner joiner;
  bool output_ok = true;
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(read_end, in.data(), static_cast<DWORD>(in.size()), &n, nullptr) || n == 0) {
      break;
    }
    converted.clear();
    joiner.Add(std::string_view(in.data(), n), &converted);
    if (!WriteAll(out, converted)) {
      output_ok = false;  // Our reader went away; stop ndisasm rather than let it block.
      ::TerminateProcess(info.hProcess, 1);
      break;
    }
  }
  ::CloseHandle(read_end);
  if (output_ok) {
    converted.clear();
    joiner.Finish(&converted);
    output_ok = WriteAll(out, converted);
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);
  if (!output_ok) return 1;
  return static_cast<int>(status);
}
