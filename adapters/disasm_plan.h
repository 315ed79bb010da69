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

// Where each run of a split decode of a file of file_size bytes starts, the first at 0; one
// start (or none) means one plain run. processors: how many this process may use.
std::vector<uint64_t> DisasmRunStarts(const DisasmPlan& plan, uint64_t file_size, size_t processors,
                                      const DisasmRunOptions& options);

// The arguments of the run that starts at start: args with the skip and address added.
std::vector<std::string> DisasmRunArguments(const std::vector<std::string>& args,
                                            const DisasmPlan& plan, uint64_t start);

}  // namespace quillon
