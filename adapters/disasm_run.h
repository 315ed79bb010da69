#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

struct DisasmRunOptions {
  // Smaller files are decoded by one ndisasm run: starting more would cost more than it saves.
  uint64_t min_split_bytes = uint64_t{64} << 10;
  // Runs at once; 0: one per processor this process may use.
  size_t runs = 0;
  // The least share of the file that makes a run worth starting.
  uint64_t min_piece_bytes = uint64_t{16} << 10;
  // How far before its share a run starts decoding, so that it has usually fallen into step
  // with the run before it by the time that one reaches the share.
  uint64_t overlap = 1024;
  // A run that is not yet needed is read only while this much of its output waits.
  size_t buffer_limit = size_t{64} << 20;
};

// How the arguments can be decoded: in pieces, when they name one file and nothing that
// makes a decode depend on more than the bytes, mode and address (sync points, skipping,
// auto-sync), or else as one plain run.
struct DisasmPlan {
  bool split = false;
  std::string file;
  uint64_t origin = 0;
};
DisasmPlan PlanDisasm(const std::vector<std::string>& args);

// What a decode did, for tests and measurements.
struct DisasmRunStats {
  size_t runs = 0;       // ndisasm processes started
  size_t handovers = 0;  // places where the listing went on from a later run
};

// Runs ndisasm (looked up on PATH) with args and writes its listing to out_fd in
// DisasmLineJoiner's form, exactly as one run gives it. A large file is decoded by several
// runs at once, stitched by DisasmStitcher; the listing is written as soon as each part
// is known. ndisasm's messages go to err_fd. Every ndisasm process is in the caller's
// process group and is killed when the calling thread ends.
// Returns the exit status ecx_asm gives: ndisasm's (the first failing run's), 128 + n when
// a signal ended it, 127 when ndisasm is missing, 126 when it cannot be started, 1 when
// the listing cannot be written.
int RunDisasm(const std::vector<std::string>& args, int out_fd, int err_fd,
              const DisasmRunOptions& options = {}, DisasmRunStats* stats = nullptr);

}  // namespace quillon
