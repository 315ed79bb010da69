#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/codepage.h"
#include "tools/console_runner.h"
#include "tools/tool_limits.h"

namespace quillon {

class CodeStyleEdit;
class EditBox;
class ListView;
class StatusBar;
class ToolJob;

// Each fill of the editor shows a new document and keeps the one it replaced, for undo. Once
// the documents kept pass this weight (twice their text: text and styles), the older ones
// go before the next fill, so that repeated large disassemblies cannot grow memory without
// bound; the last fill always stays one undo step. The bound keeps one document of the
// largest listing (about 6 MB of text) and the whole process under 250 MB after many fills.
inline constexpr size_t kMaxUndoFillBytes = size_t{16} << 20;

// The controls and paths the assemble and disassemble commands work on.
struct ToolBridge {
  CodeStyleEdit* editor = nullptr;
  EditBox* bytes = nullptr;
  ListView* listing = nullptr;
  StatusBar* status = nullptr;
  std::string source_path;  // empty when no private temporary directory could be made
  std::string binary_path;
  CodePage code_page = CodePage::kUtf8;
  // Where eax_asm and ecx_asm are looked for before PATH; empty: the program's own folder.
  std::string tool_folder;
  std::chrono::milliseconds time_limit = kToolTimeLimit;
  // Runs the command beside the window; nullptr: the command runs to its end before it
  // returns.
  ToolJob* job = nullptr;
  // Runs the round-trip check of each new listing beside the window, without holding up the
  // commands; nullptr: no check. It works in temp_directory.
  ToolJob* check = nullptr;
  std::string temp_directory;
};

// Assembles the editor's text and shows the bytes in the byte field, then disassembles
// them. With a job, it starts the work and returns; nothing on screen changes until the
// work ends, and a cancelled run changes nothing. A command given while the job runs is
// not taken. On failure the editor, byte field and listing stay as they were and the status bar
// names the cause, with the caret on the line of the first error.
void Assemble(const ToolBridge& bridge);

// Disassembles the bytes of the byte field (a decimal byte set or hex byte text, as
// ReadByteField reads it) into the listing and the editor. On failure, or for a field text
// that stands for no bytes, both stay as they were and the status bar says why.
void Disassemble(const ToolBridge& bridge);

// Starts the round-trip check of the listing's rows as they stand, decoded in the mode
// given (16, 32 or 64), in place of a check still running. When it ends, the rows whose
// instruction nasm gives back as other bytes, or rejects, are marked in the listing and the
// editor, and the status bar says how many. Nothing without a check job.
void StartRoundTripCheck(const ToolBridge& bridge, int bits);

// Replaces the listing's rows and the editor's text by those of the disassembler's output.
// The editor's change is one undo step.
void FillListing(const ToolBridge& bridge, std::string_view listing_text);

// Replaces the editor's whole text as one undo step, within the undo budget above. The text
// is split into lines here, on the calling thread; the commands do that beside the window.
void FillEditor(CodeStyleEdit* editor, std::string_view text,
                size_t undo_budget = kMaxUndoFillBytes);

// Sets the decimal and hexadecimal byte cells (columns 2 and 3) of one listing row from the
// hexadecimal digits of the disassembler's byte field.
void SplitListingBytes(ListView* listing, int row, std::string_view digits);

}  // namespace quillon
