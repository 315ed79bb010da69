#include "adapters/disasm_stitch.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/large_buffer.h"

namespace quillon {

namespace {

// ndisasm's window: it holds twice the longest instruction it expects, and is decoded while
// at least that much of it is left.
constexpr uint64_t kWindowBytes = 64;
constexpr uint64_t kDecodeWhileBytes = 32;

// The value of each uppercase hexadecimal digit; 0x10 for any other character.
constexpr std::array<uint8_t, 256> kNibbles = [] {
  std::array<uint8_t, 256> table{};
  table.fill(0x10);
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    table[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
  }
  return table;
}();

// The address at the start of a listing line: hexadecimal digits, then a space.
bool ParseAddress(std::string_view line, uint64_t* address) {
  // Nearly every line has eight digits; they are taken without a test per digit.
  constexpr size_t kUsualDigits = 8;
  if (line.size() > kUsualDigits && line[kUsualDigits] == ' ') {
    // Written out, so that the eight digits are looked up side by side.
    const auto* d = reinterpret_cast<const unsigned char*>(line.data());
    const uint64_t n0 = kNibbles[d[0]], n1 = kNibbles[d[1]], n2 = kNibbles[d[2]],
                   n3 = kNibbles[d[3]], n4 = kNibbles[d[4]], n5 = kNibbles[d[5]],
                   n6 = kNibbles[d[6]], n7 = kNibbles[d[7]];
    const uint64_t bad = n0 | n1 | n2 | n3 | n4 | n5 | n6 | n7;
    const uint64_t value = (n0 & 0xF) << 28 | (n1 & 0xF) << 24 | (n2 & 0xF) << 20 |
                           (n3 & 0xF) << 16 | (n4 & 0xF) << 12 | (n5 & 0xF) << 8 | (n6 & 0xF) << 4 |
                           (n7 & 0xF);
    if ((bad & 0x10) != 0) return false;
    *address = value;
    return true;
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (; digits < line.size() && line[digits] != ' '; ++digits) {
    const uint8_t nibble = kNibbles[static_cast<unsigned char>(line[digits])];
    if (nibble > 0xF || digits == 16) return false;
    value = value << 4 | nibble;
  }
  if (digits == 0 || digits == line.size()) return false;
  *address = value;
  return true;
}

}  // namespace

// Follows the addresses of a run's lines as its joiner appends them, while each line is
// still in the cache.
class DisasmStitcher::LineScan final : public DisasmLineSink {
 public:
  LineScan(DisasmStitcher& stitcher, Run& run) : m_stitcher(stitcher), m_run(run) {}

  void Line(std::string_view line, size_t offset) override {
    Run& run = m_run;
    if (!run.usable) return;
    uint64_t address = 0;
    bool in_order = false;
    uint64_t pos = 0;
    if (ParseAddress(line, &address)) {
      pos = address - m_stitcher.m_origin;
      in_order =
          run.any_line ? pos > run.last_pos && pos < m_stitcher.m_file_size : pos == run.start;
    }
    if (!in_order) {
      // Not a listing this stitcher understands: never hand over to or from it.
      run.usable = false;
      run.windows_open = false;
      return;
    }
    run.any_line = true;
    run.last_pos = pos;
    if (!run.windows_open || pos <= run.windows.back().pos + kDecodeWhileBytes) return;
    if (pos + kWindowBytes <= m_stitcher.m_file_size) {
      run.windows.push_back({pos, run.text_base + offset});
    } else {
      run.windows_open = false;
    }
  }

 private:
  DisasmStitcher& m_stitcher;
  Run& m_run;
};

DisasmStitcher::DisasmStitcher(uint64_t file_size, uint64_t origin, std::vector<uint64_t> starts)
    : m_file_size(file_size), m_origin(origin), m_runs(starts.size()) {
  for (size_t i = 0; i < starts.size(); ++i) {
    Run& run = m_runs[i];
    run.start = starts[i];
    run.last_pos = run.start;
    // A later run keeps its listing until the listing reaches it: up to about seventeen bytes
    // of text for each byte of code (random bytes give the most lines), held from the start
    // rather than grown by copying.
    if (i > 0) {
      const uint64_t share = (i + 1 < starts.size() ? starts[i + 1] : file_size) - starts[i];
      run.text.reserve(static_cast<size_t>(std::min<uint64_t>(share * 18, uint64_t{1} << 28)));
      AdviseLargeBuffer(run.text.data(), run.text.capacity());
    }
    // A window that cannot be filled is the last one, filled no matter from where.
    if (run.start + kWindowBytes <= m_file_size) {
      run.windows.push_back({run.start, 0});
    } else {
      run.windows_open = false;
    }
  }
}

void DisasmStitcher::Add(size_t index, std::string_view output) {
  Run& run = m_runs[index];
  if (run.dropped || run.ended) return;
  LineScan scan(*this, run);
  run.joiner.Add(output, &run.text, &scan);
  run.scanned = run.text_base + run.text.size();
  Advance();
}

void DisasmStitcher::End(size_t index) {
  Run& run = m_runs[index];
  if (run.dropped || run.ended) return;
  LineScan scan(*this, run);
  run.joiner.Finish(&run.text, &scan);
  run.scanned = run.text_base + run.text.size();
  run.ended = true;
  run.windows_open = false;
  Advance();
}

bool DisasmStitcher::Take(const std::function<bool(std::string_view)>& sink) {
  for (const Given& given : m_given) {
    const Run& run = m_runs[given.run];
    const std::string_view text(run.text);
    if (!sink(text.substr(given.begin - run.text_base, given.end - given.begin))) return false;
  }
  m_given.clear();
  // Only now may the text that was given out go.
  for (Run& run : m_runs) {
    if (run.dropped) {
      std::string().swap(run.text);
      std::vector<Window>().swap(run.windows);
    } else {
      Compact(run);
    }
  }
  return true;
}

bool DisasmStitcher::Needed(size_t index) const {
  const Run& run = m_runs[index];
  if (run.dropped || index < m_current) return false;
  return !m_finished || index == m_current;
}

bool DisasmStitcher::Wanted(size_t index, size_t buffer_limit) const {
  if (!Needed(index)) return false;
  return index == m_current || index == m_waiting_on || m_runs[index].text.size() < buffer_limit;
}

DisasmStitcher::Answer DisasmStitcher::HasWindowAt(Run& run, uint64_t pos) {
  if (run.dropped || !run.usable) return Answer::kNo;
  while (run.window_index < run.windows.size() && run.windows[run.window_index].pos < pos) {
    ++run.window_index;
  }
  if (run.window_index < run.windows.size()) {
    return run.windows[run.window_index].pos == pos ? Answer::kYes : Answer::kNo;
  }
  return run.windows_open ? Answer::kUnknown : Answer::kNo;
}

void DisasmStitcher::GiveOutTo(size_t end) {
  Run& run = m_runs[m_current];
  if (end <= run.given) return;
  if (!m_given.empty() && m_given.back().run == m_current && m_given.back().end == run.given) {
    m_given.back().end = end;
  } else {
    m_given.push_back({m_current, run.given, end});
  }
  run.given = end;
}

// Drops the text that has been given out, so that the current run's buffer is reused rather
// than grown (fresh memory costs a page fault per page), and the windows passed by.
void DisasmStitcher::Compact(Run& run) {
  constexpr size_t kMinBytes = size_t{1} << 18;
  if (run.given - run.text_base >= kMinBytes) {
    run.text.erase(0, run.given - run.text_base);
    run.text_base = run.given;
  }
  constexpr size_t kMinWindows = size_t{1} << 12;
  // The last window stays: the next one is found from it.
  const size_t passed = std::min(run.window_index, run.windows.size() - 1);
  if (run.windows.size() > 1 && passed >= kMinWindows) {
    run.windows.erase(run.windows.begin(),
                      run.windows.begin() + static_cast<std::ptrdiff_t>(passed));
    run.window_index -= passed;
  }
}

void DisasmStitcher::Advance() {
  while (!m_finished) {
    Run& current = m_runs[m_current];
    m_waiting_on = SIZE_MAX;
    if (current.ended) {
      GiveOutTo(current.scanned);
      m_finished = true;
      for (size_t i = 0; i < m_runs.size(); ++i) {
        if (i != m_current) m_runs[i].dropped = true;
      }
      return;
    }
    if (current.window_index == current.windows.size()) {
      // Every line so far lies before the next window, whenever that comes.
      GiveOutTo(current.scanned);
      return;
    }
    const Window window = current.windows[current.window_index];
    size_t match = SIZE_MAX;
    bool unknown = false;
    // The latest run that shares this window saves the most.
    for (size_t i = m_runs.size() - 1; i > m_current; --i) {
      Run& later = m_runs[i];
      if (later.dropped || later.start > window.pos) continue;
      const Answer answer = HasWindowAt(later, window.pos);
      if (answer == Answer::kYes) {
        match = i;
        break;
      }
      if (answer == Answer::kUnknown) {
        unknown = true;
        m_waiting_on = i;
        break;
      }
    }
    GiveOutTo(window.offset);
    if (unknown) return;
    if (match == SIZE_MAX) {
      ++current.window_index;
      continue;
    }
    // Hand over: from this window on, the later run writes what the current one would.
    for (size_t i = m_current; i < match; ++i) m_runs[i].dropped = true;
    Run& next = m_runs[match];
    next.given = next.windows[next.window_index].offset;  // its lines before are not needed
    ++next.window_index;
    m_current = match;
    ++m_handovers;
  }
}

}  // namespace quillon
