#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The first error that the assembler reported on standard error.
struct AssemblerError {
  int line = 0;         // line of the source file, 1-based; 0 when the error names none
  std::string message;  // the text after "error: ", or the whole line when it has no such mark
};

// Reads nasm's diagnostics ("<file>:<line>: error: <message>", "nasm: fatal: <message>").
// The first line that reports an error or a fatal error wins; a line number counts only
// when the line names source_path, so an error inside an included file gives none. When no
// line reports an error, the first non-empty line is the message.
AssemblerError FirstAssemblerError(std::string_view standard_error, std::string_view source_path);

// What nasm warned about in a run: how many warnings, and the first one (its line counted
// as for errors; the "[-w+...]" name of the warning class left off).
struct AssemblerWarnings {
  int count = 0;
  AssemblerError first;
};

AssemblerWarnings CollectAssemblerWarnings(std::string_view standard_error,
                                           std::string_view source_path);

}  // namespace quillon
