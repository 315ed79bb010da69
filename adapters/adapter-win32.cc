/*
 * Prepares and starts a tool process for an adapter on Windows: it finds the tool executable,
 * reads the adapter's own UTF-16 arguments, rewrites non-ASCII paths into forms the tool can open,
 * and maps the tool's messages back to the caller's names. AsciiToolCall builds a ToolCall.
 * StartSuspended passes that call's arguments and working folder to CreateProcessW, and
 * WithCallersNames applies its name pairs to the tool's output. MakeToolJob and ErrorText supply
 * the job limits and the error text around that.
 */
#include "adapters/adapter-win32.h"

#include <shellapi.h>

#include <cstdio>
#include <string_view>

#include "platform/windows_text-win32.h"

namespace quillon {

namespace {

// True only for a path that exists and is not a directory; a failed attribute lookup counts as no
// file.
bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Any code unit above 0x7F, including each half of a surrogate pair, makes the text non-ASCII;
// empty text counts as ASCII.
bool IsAscii(const std::wstring& text) {
  for (const wchar_t c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

std::wstring ShortForm(const std::wstring& path) {
  // With no buffer, the call returns the size needed including the terminator; 0 means there is no
  // short form, and the empty result tells callers to fall back.
  const DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return {};
  std::wstring short_path(length, L'\0');
  const DWORD written = ::GetShortPathNameW(path.c_str(), short_path.data(), length);
  // On success the second call returns the length without the terminator, so a result not below
  // the buffer size means the name no longer fit.
  if (written == 0 || written >= length) return {};
  short_path.resize(written);
  return short_path;
}

}  // namespace

std::wstring ToolBesideAdapter(const wchar_t* file_name) {
  std::wstring own(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
  own.resize(length);
  // Everything up to and including the last separator of either kind is the adapter's folder, so a
  // tool beside the adapter wins over the search path.
  const size_t slash = own.find_last_of(L"\\/");
  if (length > 0 && slash != std::wstring::npos) {
    const std::wstring beside = own.substr(0, slash + 1) + file_name;
    if (IsFile(beside)) return beside;
  }
  wchar_t found[32768];
  const DWORD n = ::SearchPathW(nullptr, file_name, nullptr, 32768, found, nullptr);
  // SearchPathW returns the size needed when the buffer is too small, so only a result below the
  // buffer size is a complete path.
  if (n > 0 && n < 32768) return std::wstring(found, n);
  return {};
}

std::vector<std::wstring> AdapterArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (list == nullptr) return arguments;
  // Index 0 is the adapter's own name.
  for (int i = 1; i < count; ++i) arguments.emplace_back(list[i]);
  ::LocalFree(list);
  return arguments;
}

ToolCall AsciiToolCall(const std::vector<std::wstring>& arguments) {
  ToolCall call;
  for (const std::wstring& argument : arguments) {
    std::wstring ascii = argument;
    if (!IsAscii(argument)) {
      const size_t slash = argument.find_last_of(L"\\/");
      const std::wstring folder = slash == std::wstring::npos ? L"" : argument.substr(0, slash);
      // Without a slash, npos + 1 wraps to 0 and name is the whole argument.
      const std::wstring name = argument.substr(slash + 1);
      // The tool has one working folder, so a bare name is used only when every such path shares
      // the first folder chosen, compared case-insensitively.
      if (slash != std::wstring::npos && IsAscii(name) &&
          (call.directory.empty() || ::lstrcmpiW(call.directory.c_str(), folder.c_str()) == 0)) {
        call.directory = folder;
        ascii = name;
      } else if (IsFile(argument)) {
        ascii = ShortForm(argument);
      } else if (slash != std::wstring::npos) {
        const std::wstring short_folder = ShortForm(folder);
        if (!short_folder.empty()) ascii = short_folder + L"\\" + name;
      }
      if (ascii.empty() || !IsAscii(ascii)) ascii = argument;  // nothing better to give
      if (ascii != argument) call.names.emplace_back(WideToUtf8(ascii), WideToUtf8(argument));
    }
    call.arguments.push_back(ascii);
  }
  return call;
}

std::string WithCallersNames(std::string text, const ToolCall& call) {
  for (const auto& [tool_name, callers_name] : call.names) {
    size_t pos = 0;
    // The search resumes past each replacement or rejected match, so a caller's name that contains
    // the tool's name is not replaced again.
    while ((pos = text.find(tool_name, pos)) != std::string::npos) {
      // Only a whole name: not the tail of a longer path or word.
      if (pos == 0 || std::string_view(" \t\n`'\"").find(text[pos - 1]) != std::string_view::npos) {
        text.replace(pos, tool_name.size(), callers_name);
        pos += callers_name.size();
      } else {
        pos += tool_name.size();
      }
    }
  }
  return text;
}

bool StartSuspended(const std::wstring& program, const ToolCall& call, HANDLE input, HANDLE output,
                    HANDLE error_output, PROCESS_INFORMATION* info, DWORD* error) {
  std::wstring command_line = BuildCommandLine(program, call.arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error_output;
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        call.directory.empty() ? nullptr : call.directory.c_str(), &startup,
                        info)) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}

HANDLE MakeToolJob(size_t memory_limit) {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (memory_limit != 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = memory_limit;
  }
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

std::string ErrorText(const char* adapter, const char* message, DWORD error) {
  wchar_t* text = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // An unknown error code leaves text null and the reason empty.
  std::string reason = text != nullptr ? WideToUtf8(text) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return std::string(adapter) + ": " + message + ": " + reason + " (" + std::to_string(error) +
         ")\n";
}

void ReportError(const char* adapter, const char* message, DWORD error) {
  std::fputs(ErrorText(adapter, message, error).c_str(), stderr);
}

}  // namespace quillon
