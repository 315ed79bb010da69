#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes/byte_notation.h"
#include "listing/listing_row.h"
#include "text/codepage.h"
#include "tools/assembler_error.h"
#include "tools/console_runner.h"
#include "tools/source_mode.h"

namespace quillon {

// What assembling and disassembling work with besides their input.
struct ToolCommandSetup {
  std::string source_path;  // empty when no private temporary directory could be made
  std::string binary_path;
  std::string tool_folder;  // where eax_asm and ecx_asm are looked for before PATH
  std::chrono::milliseconds time_limit = kToolTimeLimit;
  CodePage code_page = CodePage::kUtf8;
  // Stops the command's tools at once; the command then fails as cancelled.
  const ToolCancel* cancel = nullptr;
  // When set, the number of listing rows read so far, for a progress display.
  std::atomic<size_t>* rows_read = nullptr;
};

// Why a command changed nothing.
struct ToolCommandFailure {
  enum class Kind {
    kCancelled,
    kNoTempDirectory,
    kUnreadableBytes,    // reading: the byte field's text stands for no bytes
    kTooManyBytes,       // size: more bytes than a command takes
    kWriteFailed,        // error: errno of writing the temporary file
    kUnencodable,        // line, offset, text: a character the system code page cannot hold
    kOutputTooLarge,     // the assembler was stopped at the output file's size limit
    kAssemblerMemory,    // the assembler ran out of the memory its adapter allows
    kRunFailed,          // run: the tool did not run to its end, or not at all
    kAssemblerMessage,   // line (0: none), text: the assembler's first error
    kAssembledTooLarge,  // size: the assembler's output is larger than a command takes
  };
  Kind kind = Kind::kCancelled;
  // For kRunFailed: the disassembly of freshly assembled bytes failed.
  bool disassembling = false;
  ByteFieldReading reading;
  uint64_t size = 0;
  int error = 0;
  int line = 0;           // a line of the editor's text, 1-based
  size_t offset = 0;      // a byte offset in the editor's text
  std::string text;       // kUnencodable: the character (UTF-8); kAssemblerMessage: the message
                          // in the code page (empty when the assembler said nothing)
  ConsoleToolResult run;  // its standard output left empty
};

// Everything the window shows after a command that worked.
struct ToolCommandOutput {
  std::vector<ListingRow> rows;
  std::string editor_text;    // in the code page, one line per row
  bool has_byte_set = false;  // assembling: the byte field gets byte_set_text
  std::string byte_set_text;
  // Assembling: the assembler's warnings, and the mode the source chose.
  AssemblerWarnings warnings;
  SourceMode mode;
};

struct ToolCommandResult {
  bool ok = false;
  ToolCommandOutput output;    // when ok
  ToolCommandFailure failure;  // otherwise
};

// Assembles the editor's text (UTF-8) and disassembles the bytes in the mode and at the
// origin the source chose. The temporary files are gone when it returns.
ToolCommandResult AssembleText(std::string_view editor_text, const ToolCommandSetup& setup);

// Reads the byte field's text (in the code page) as ReadByteField does and disassembles its
// bytes in 32-bit mode from address 0.
ToolCommandResult DisassembleByteFieldText(std::string_view field_text,
                                           const ToolCommandSetup& setup);

}  // namespace quillon
