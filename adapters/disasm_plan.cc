/*
 * Decides whether an ndisasm call can be split into several runs over parts of one file, and
 * builds each run's arguments. PlanDisasm accepts only one file with -b, -o, -p and -u and refuses
 * everything else. DisasmRunStarts divides the file into shares, each starting an overlap early.
 * DisasmRunArguments adds a skip and a matching origin for every run that does not start at 0.
 */
#include "adapters/disasm_plan.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace quillon {

namespace {

// ndisasm's skip count and window arithmetic are 32-bit; addresses stay far from overflow.
constexpr uint64_t kMaxSplitFile = uint64_t{1} << 31;
// Origins, and origin plus file size, stay below 2^62, so the additions here cannot overflow.
constexpr uint64_t kMaxAddress = uint64_t{1} << 62;

// Accepts "0x" with up to 16 hex digits, or decimal with up to 18 digits; both fit in 64 bits.
// "0x" alone falls to the decimal branch and fails there for its leading zero.
bool ParseOrigin(std::string_view text, uint64_t* value) {
  uint64_t result = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    if (text.size() > 16) return false;
    for (char c : text) {
      int nibble;
      if (c >= '0' && c <= '9') {
        nibble = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        nibble = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        nibble = c - 'A' + 10;
      } else {
        return false;
      }
      result = result << 4 | static_cast<uint64_t>(nibble);
    }
  } else {
    // Plain decimal only: a leading zero might mean another base to ndisasm.
    if (text.empty() || text.size() > 18 || (text[0] == '0' && text.size() > 1)) return false;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      result = result * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  if (result >= kMaxAddress) return false;
  *value = result;
  return true;
}

}  // namespace

DisasmPlan PlanDisasm(const std::vector<std::string>& args) {
  DisasmPlan plan;
  bool have_file = false;
  bool bits_ok = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-u") continue;
    // -b, -o and -p take a value either joined, as in "-b32", or as the next argument; a missing
    // value refuses the split.
    if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'b' || arg[1] == 'o' || arg[1] == 'p')) {
      std::string_view value;
      if (arg.size() > 2) {
        value = arg.substr(2);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return {};
      }
      if (arg[1] == 'b') {
        // Every -b is checked, not only the last; any mode other than 16, 32 or 64 refuses the
        // split.
        bits_ok = bits_ok && (value == "16" || value == "32" || value == "64");
      } else if (arg[1] == 'o' && !ParseOrigin(value, &plan.origin)) {
        return {};
      }
      continue;
    }
    // Any other option, "-" alone, or a second file refuses the split.
    if (arg.starts_with('-') || have_file) return {};
    plan.file = arg;
    have_file = true;
  }
  plan.split = have_file && bits_ok;
  if (!plan.split) return {};
  return plan;
}

std::vector<uint64_t> DisasmRunStarts(const DisasmPlan& plan, uint64_t file_size, size_t processors,
                                      const DisasmRunOptions& options) {
  if (!plan.split) return {};
  size_t count = options.runs != 0 ? options.runs : processors;
  // Runs are capped at one per min_piece_bytes share; for 65536 bytes on 8 processors that is
  // min(8, 4) = 4. The max with 1 guards against a zero divisor.
  count = static_cast<size_t>(
      std::min<uint64_t>(count, file_size / std::max<uint64_t>(options.min_piece_bytes, 1)));
  if (file_size < options.min_split_bytes || count < 2 || file_size > kMaxSplitFile ||
      plan.origin + file_size >= kMaxAddress) {
    return {};
  }
  std::vector<uint64_t> starts = {0};
  for (size_t i = 1; i < count; ++i) {
    // Multiplying before dividing keeps the shares exact; a file of at most 2^31 bytes keeps the
    // product small.
    const uint64_t share = file_size * i / count;
    const uint64_t start = share > options.overlap ? share - options.overlap : 0;
    // A share not beyond the overlap clamps to 0, and a start not past the one before is dropped,
    // so starts strictly increase.
    if (start > starts.back()) starts.push_back(start);
  }
  return starts;
}

std::vector<std::string> DisasmRunArguments(const std::vector<std::string>& args,
                                            const DisasmPlan& plan, uint64_t start) {
  std::vector<std::string> run_args = args;
  if (start > 0) {
    // The last -e and -o count; the file may stand anywhere among the options.
    char origin[32];
    // %llX writes uppercase hex behind "0x", a form ParseOrigin accepts.
    std::snprintf(origin, sizeof origin, "0x%llX",
                  static_cast<unsigned long long>(plan.origin + start));
    run_args.insert(run_args.end(), {"-e", std::to_string(start), "-o", origin});
  }
  return run_args;
}

}  // namespace quillon
