// eax_asm for Windows: the assembler Quillon runs. It is nasm.exe (beside it, else on the
// search path) under another name: the arguments go to nasm unchanged, and nasm's output
// file, standard error and exit status are its own. nasm runs in a job that bounds the
// memory it may commit and kills it should eax_asm end first; its output file is watched,
// and nasm is stopped and the file removed as soon as it grows past the bound. nasm's
// messages name the files as eax_asm's caller named them.

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "adapters/adapter-win32.h"
#include "tools/tool_limits.h"

namespace {

constexpr char kName[] = "eax_asm";

// The file nasm writes: the argument after "-o", or glued to it ("-ofile").
std::wstring OutputFile(const std::vector<std::wstring>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == L"-o" && i + 1 < arguments.size()) return arguments[i + 1];
    if (arguments[i].size() > 2 && arguments[i].compare(0, 2, L"-o") == 0) {
      return arguments[i].substr(2);
    }
  }
  return {};
}

unsigned long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
  // No error dialog from nasm: a crash must end the run, not wait for a click.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const std::wstring nasm = quillon::ToolBesideAdapter(L"nasm.exe");
  if (nasm.empty()) {
    std::fprintf(stderr, "%s: nasm.exe not found beside eax_asm or on PATH\n", kName);
    return 127;
  }
  const std::vector<std::wstring> arguments = quillon::AdapterArguments();
  const quillon::ToolCall call = quillon::AsciiToolCall(arguments);
  const std::wstring output = OutputFile(arguments);

  // nasm's messages come through a pipe, to be given back with the caller's file names.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE messages_read = nullptr, messages_write = nullptr;
  if (!::CreatePipe(&messages_read, &messages_write, &inherit, 0)) {
    quillon::ReportError(kName, "cannot make a pipe", ::GetLastError());
    return 126;
  }
  ::SetHandleInformation(messages_read, HANDLE_FLAG_INHERIT, 0);

  const HANDLE job = quillon::MakeToolJob(quillon::kMaxAssemblerMemoryBytes);
  PROCESS_INFORMATION info{};
  DWORD error = 0;
  const bool started =
      quillon::StartSuspended(nasm, call, ::GetStdHandle(STD_INPUT_HANDLE),
                              ::GetStdHandle(STD_OUTPUT_HANDLE), messages_write, &info, &error);
  ::CloseHandle(messages_write);
  if (!started) {
    quillon::ReportError(kName, "cannot run nasm.exe", error);
    return 126;
  }
  // Where jobs do not nest, nasm stays in the job of whoever started eax_asm, without the
  // memory bound; the file bound below still holds.
  if (job != nullptr) ::AssignProcessToJobObject(job, info.hProcess);
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  std::string messages;
  std::thread reader([&messages, messages_read] {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(messages_read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      messages.append(buffer, n);
    }
  });

  // nasm writes its output in one go at the end, faster than any watch could stop it
  // exactly: look often, and remove what was written past the bound.
  bool too_large = false;
  while (::WaitForSingleObject(info.hProcess, 10) == WAIT_TIMEOUT) {
    if (FileSize(output) > quillon::kMaxAssemblerFileBytes) {
      too_large = true;
      ::TerminateProcess(info.hProcess, 1);
      if (job != nullptr) ::TerminateJobObject(job, 1);
      ::WaitForSingleObject(info.hProcess, INFINITE);
      break;
    }
  }
  if (!too_large && FileSize(output) > quillon::kMaxAssemblerFileBytes) too_large = true;
  DWORD status = 1;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);
  reader.join();
  ::CloseHandle(messages_read);
  messages = quillon::WithCallersNames(std::move(messages), call);
  std::fwrite(messages.data(), 1, messages.size(), stderr);
  if (too_large) {
    ::DeleteFileW(output.c_str());
    std::fprintf(stderr, "%s: nasm's output grew past %zu bytes; stopped\n", kName,
                 quillon::kMaxAssemblerFileBytes);
    return 1;
  }
  return static_cast<int>(status);
}
