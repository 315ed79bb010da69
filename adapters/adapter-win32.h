#pragma once

// What the two tool adapters share on Windows: finding the tool, their own arguments, and
// starting the tool with them.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace quillon {

// file_name in the adapter's own folder, else found on the search path; empty when neither.
std::wstring ToolBesideAdapter(const wchar_t* file_name);

// The adapter's arguments after its own name, as the system passed them (UTF-16).
std::vector<std::wstring> AdapterArguments();

// How to call nasm or ndisasm so that they can open every file. Both turn their file names
// into UTF-16 byte by byte, which keeps only ASCII names intact. A non-ASCII path becomes
// its bare file name, with the tool running in that path's folder (one folder for all such
// paths: Quillon's two temporary files share theirs); failing that, its short form.
struct ToolCall {
  std::vector<std::wstring> arguments;
  std::wstring directory;  // where the tool runs; empty: where the adapter runs
  // What the tool will call a file → what the caller called it (UTF-8), so that the
  // tool's messages can be turned back into the caller's names.
  std::vector<std::pair<std::string, std::string>> names;
};
ToolCall AsciiToolCall(const std::vector<std::wstring>& arguments);

// text with every name the tool used replaced by the caller's.
std::string WithCallersNames(std::string text, const ToolCall& call);

// Starts program with the call's arguments in its folder, suspended, with the given standard
// handles and no window. False with the system's error code in *error when it cannot be started.
bool StartSuspended(const std::wstring& program, const ToolCall& call, HANDLE input, HANDLE output,
                    HANDLE error_output, PROCESS_INFORMATION* info, DWORD* error);

// A job that kills its processes when its last handle goes, so the tool never outlives the
// adapter; memory_limit, when not 0, bounds each process's committed memory.
HANDLE MakeToolJob(size_t memory_limit);

// "<adapter>: <message>: <the system's text for error> (<error>)" and a line end.
std::string ErrorText(const char* adapter, const char* message, DWORD error);
// Prints ErrorText to standard error.
void ReportError(const char* adapter, const char* message, DWORD error);

}  // namespace quillon
