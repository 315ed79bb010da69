#pragma once

// Helpers for the Windows platform files: paths and arguments are UTF-8 inside Quillon and
// UTF-16 at every system call, so any file name works whatever the system code page.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The errno that best names a Windows error code (GetLastError): ENOENT for a missing file
// or folder, EACCES for a denied or shared one, ENOSPC for a full disk, ENOEXEC for a file
// that is not a program; EIO for anything else.
int ErrnoFromWindowsError(unsigned long error);

// One argument quoted so that the C runtime's and CommandLineToArgvW's parsing give it
// back unchanged: spaces, tabs, quotes, trailing backslashes and the empty string included.
std::wstring QuoteArgument(std::wstring_view argument);

// A command line from a program name and its arguments. The program name is parsed by
// other rules (no backslash escapes), so it is only enclosed in quotes.
std::wstring BuildCommandLine(std::wstring_view program,
                              const std::vector<std::wstring>& arguments);

}  // namespace quillon
