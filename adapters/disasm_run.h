#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "adapters/disasm_plan.h"

namespace quillon {

// What a decode did, for tests and measurements.
struct DisasmRunStats {
  size_t runs = 0;       // ndisasm processes started
  size_t handovers = 0;  // places where the listing went on from a later run
};

// Runs ndisasm with args and writes its listing to out_fd in DisasmLineJoiner's form,
// exactly as one run gives it. A large file is decoded by several runs at once, stitched by
// DisasmStitcher; the listing is written as soon as each part is known. ndisasm's messages
// go to err_fd. No ndisasm run outlives the caller.
//   POSIX: ndisasm is looked up on PATH; every run is in the caller's process group and is
//   killed when the calling thread ends.
//   Windows: ndisasm.exe is looked up beside the program, then on the search path; the
//   descriptors are the C runtime's; every run is in a job that dies with the caller.
// Returns the exit status ecx_asm gives: ndisasm's (the first failing run's), 128 + n when
// a signal ended it, 127 when ndisasm is missing, 126 when it cannot be started, 1 when
// the listing cannot be written.
int RunDisasm(const std::vector<std::string>& args, int out_fd, int err_fd,
              const DisasmRunOptions& options = {}, DisasmRunStats* stats = nullptr);

}  // namespace quillon
