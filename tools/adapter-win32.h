#pragma once

// What the two tool adapters share on Windows: finding the tool, their own arguments, and
// starting the tool with them.

#include <windows.h>

#include <string>
#include <vector>

namespace quillon {

// file_name in the adapter's own folder, else found on the search path; empty when neither.
std::wstring ToolBesideAdapter(const wchar_t* file_name);

// The adapter's arguments after its own name, as the system passed them (UTF-16).
std::vector<std::wstring> AdapterArguments();

// nasm and ndisasm read their arguments in the system's ANSI code page. An argument that
// code page cannot hold (a folder named in another script) is replaced by the short form
// of its folder where the system keeps one; the file name itself is ASCII in Quillon's use.
std::wstring InAnsiCodePage(const std::wstring& argument);

// Starts program with arguments, suspended, with the given standard handles and no window.
// False with the system's error code in *error when it cannot be started.
bool StartSuspended(const std::wstring& program, const std::vector<std::wstring>& arguments,
                    HANDLE input, HANDLE output, HANDLE error_output, PROCESS_INFORMATION* info,
                    DWORD* error);

// A job that kills its processes when its last handle goes, so the tool never outlives the
// adapter; memory_limit, when not 0, bounds each process's committed memory.
HANDLE MakeToolJob(size_t memory_limit);

// Prints "<adapter>: <message>" and the system's text for error to standard error.
void ReportError(const char* adapter, const char* message, DWORD error);

}  // namespace quillon
