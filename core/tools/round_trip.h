#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "tools/console_runner.h"

namespace quillon {

// Whether the assembler gives a listing row's instruction back as the row's own bytes.
// Users disassemble, edit and assemble again, trusting that the lines they did not touch
// come back unchanged; the disassembler's text does not always promise that.

enum class RoundTripVerdict {
  kSame,       // the row's own bytes
  kDifferent,  // other bytes, in RoundTripMark::bytes
  kRejected,   // the assembler refuses the line, with RoundTripMark::message
};

// A row whose instruction does not come back as its bytes.
struct RoundTripMark {
  size_t row = 0;  // index into the rows checked
  RoundTripVerdict verdict = RoundTripVerdict::kDifferent;
  std::string bytes;    // kDifferent: what the assembler gives (raw bytes)
  std::string message;  // kRejected: the assembler's message, without file and line
};

enum class RoundTripFailure {
  kNone,
  kNotStarted,  // eax_asm could not be started; error holds errno (ENOENT: found nowhere)
  kTimedOut,    // a run passed the time limit; the runs were killed
  kCancelled,   // the caller's flag was set; the runs were killed
  kToolFailed,  // eax_asm or nasm failed with no row to blame: exit_status and detail
  kFileError,   // a temporary file could not be written; error holds errno
};

struct RoundTripResult {
  RoundTripFailure failure = RoundTripFailure::kNone;
  int error = 0;
  int exit_status = 0;  // kToolFailed: 127 when nasm was not found, -1 after a signal
  std::string detail;   // kToolFailed: the first line the tool wrote to standard error
  // Only when failure is kNone: the rows that do not come back, by ascending row.
  std::vector<RoundTripMark> marks;
  // Rows that were judged; the others lack an address, bytes or an instruction.
  size_t checked_rows = 0;
};

struct RoundTripOptions {
  int bits = 32;  // the mode the rows were decoded in: 16, 32 or 64
  // A private directory for the sources and outputs; they are deleted before the check ends.
  std::string work_directory;
  // Where eax_asm is looked for before PATH.
  std::string tool_folder;
  // For each assembler run; a run that passes it stops the check. Each run takes a small
  // share of the rows, so a loaded machine slows the check without failing it.
  std::chrono::milliseconds time_limit = kToolTimeLimit;
  // How many assembler runs at once; 0: one per processor.
  unsigned parallel_runs = 0;
  // Another thread may cancel it to stop the check; its runs are killed at once.
  const ToolCancel* cancel = nullptr;
};

// Assembles the instruction of every row (column 4) in the mode given, each as if at the
// row's own address (column 1), and compares the result with the row's bytes (column 3).
// An instruction that comes back longer or shorter does not move the rows after it.
RoundTripResult CheckRoundTrip(const std::vector<ListingRow>& rows,
                               const RoundTripOptions& options);

// The instruction with a target that is relative to its own address (the operand of a
// jump, call, loop, jcxz or xbegin) written as an offset from the place it is assembled
// at, so it assembles to the same bytes wherever it stands. The target stays a plain
// number for the assembler, which is what keeps its size choice: a target given as a
// number never becomes a short jump unless "short" says so. Other instructions come back
// unchanged; "[rel N]" needs no change, since the assembler takes a plain number as an
// absolute address there.
std::string PositionFreeInstruction(std::string_view instruction, uint64_t address);

}  // namespace quillon
