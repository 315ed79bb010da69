#include "tools/round_trip.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <deque>
#include <memory>
#include <thread>
#include <utility>

#include "platform/file_ops.h"
#include "tools/text_index.h"

namespace quillon {

namespace {

// Rows per assembler run. eax_asm bounds every file nasm writes to a little over a
// mebibyte, and the listing takes up to about 150 bytes a row (a long instruction and the
// second line its bytes need), so a run's listing stays well below the bound. Smaller runs
// also share the work out evenly over the processors.
constexpr uint32_t kRowsPerRun = 6144;

// Each round drops the lines nasm rejected and assembles the rest again; nasm reports some
// errors only in its last pass, which a line rejected earlier keeps it from reaching.
constexpr int kMaxRounds = 16;

// Mnemonics and condition codes packed into integers, a byte a letter, so that a word is
// told by a few integer compares: every row of a listing asks.
constexpr uint64_t PackWord(std::string_view word) {
  uint64_t packed = 0;
  for (char c : word) packed = packed << 8 | static_cast<unsigned char>(c);
  return packed;
}
constexpr size_t kMaxPackedWord = 8;

constexpr uint64_t kBranchMnemonics[] = {
    PackWord("jmp"),   PackWord("call"),   PackWord("loop"),   PackWord("loope"),
    PackWord("loopz"), PackWord("loopne"), PackWord("loopnz"), PackWord("jcxz"),
    PackWord("jecxz"), PackWord("jrcxz"),  PackWord("xbegin"),
};
constexpr uint64_t kConditions[] = {
    PackWord("o"),   PackWord("no"), PackWord("b"),  PackWord("c"),   PackWord("nae"),
    PackWord("ae"),  PackWord("nb"), PackWord("nc"), PackWord("e"),   PackWord("z"),
    PackWord("ne"),  PackWord("nz"), PackWord("be"), PackWord("na"),  PackWord("a"),
    PackWord("nbe"), PackWord("s"),  PackWord("ns"), PackWord("p"),   PackWord("pe"),
    PackWord("np"),  PackWord("po"), PackWord("l"),  PackWord("nge"), PackWord("ge"),
    PackWord("nl"),  PackWord("le"), PackWord("ng"), PackWord("g"),   PackWord("nle"),
};
constexpr std::string_view kSizeWords[] = {"short", "near", "word", "dword", "qword"};

bool IsBranchMnemonic(std::string_view word) {
  // Most rows are no branch; their first letter tells at once.
  if (word.empty() || word.size() > kMaxPackedWord ||
      (word[0] != 'j' && word[0] != 'c' && word[0] != 'l' && word[0] != 'x')) {
    return false;
  }
  const uint64_t packed = PackWord(word);
  if (std::find(std::begin(kBranchMnemonics), std::end(kBranchMnemonics), packed) !=
      std::end(kBranchMnemonics)) {
    return true;
  }
  return word.size() >= 2 && word[0] == 'j' &&
         std::find(std::begin(kConditions), std::end(kConditions), PackWord(word.substr(1))) !=
             std::end(kConditions);
}

bool IsPrefixChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole cell of hexadecimal digits that fits 64 bits; leading zeros do not count.
std::optional<uint64_t> ParseHex(std::string_view text) {
  if (text.empty()) return {};
  uint64_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || value >> 60 != 0) return {};
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

std::string HexNumber(uint64_t value) {
  std::array<char, 17> digits;
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return "0x" + std::string(digits.data(), result.ptr);
}

// Calls take(byte) for each byte of a listing's hexadecimal cell ("89 E5"); false when the
// cell holds no bytes or anything but two-digit pieces between single spaces.
template <typename Take>
bool ReadByteCell(std::string_view cell, const Take& take) {
  if (cell.empty()) return false;
  for (size_t pos = 0;; pos += 3) {
    if (pos + 2 > cell.size()) return false;
    const int high = HexDigit(cell[pos]);
    const int low = HexDigit(cell[pos + 1]);
    if (high < 0 || low < 0 || !take(static_cast<char>(high << 4 | low))) return false;
    if (pos + 2 == cell.size()) return true;
    if (cell[pos + 2] != ' ') return false;
  }
}

bool IsByteCell(std::string_view cell) {
  return ReadByteCell(cell, [](char) { return true; });
}

bool SameBytes(std::string_view cell, std::string_view bytes) {
  size_t at = 0;
  const bool whole =
      ReadByteCell(cell, [&](char b) { return at < bytes.size() && bytes[at++] == b; });
  return whole && at == bytes.size();
}

// The instruction with its relative target rewritten, or nothing when it has none.
std::optional<std::string> RewriteRelativeTarget(std::string_view instruction, uint64_t address) {
  // Prefixes ("cs", "bnd", "a16" ...) may stand before the mnemonic.
  // Each word is letters and digits ended by a space; anything else ends the search.
  size_t pos = 0;
  for (int words = 0;; ++words) {
    if (words > 4) return {};
    size_t end = pos;
    while (end < instruction.size() && IsPrefixChar(instruction[end])) ++end;
    if (end == pos || end == instruction.size() || instruction[end] != ' ') return {};
    const std::string_view word = instruction.substr(pos, end - pos);
    pos = end + 1;
    if (IsBranchMnemonic(word)) break;
  }
  for (std::string_view size : kSizeWords) {
    const std::string_view rest = instruction.substr(pos);
    if (rest.size() > size.size() && rest.starts_with(size) && rest[size.size()] == ' ') {
      pos += size.size() + 1;
      break;
    }
  }
  if (instruction.substr(pos, 2) != "0x") return {};
  size_t end = pos + 2;
  while (end < instruction.size() && HexDigit(instruction[end]) >= 0) ++end;
  // Only a lone target: "0x10:0x20" is a far address, which is absolute.
  if (end < instruction.size() && instruction[end] != ',') return {};
  const std::optional<uint64_t> target = ParseHex(instruction.substr(pos + 2, end - pos - 2));
  if (!target) return {};
  // "$-$$" is the offset where the line stands, a plain number to nasm, as the target was.
  const uint64_t forward = *target - address;
  const bool backward = static_cast<int64_t>(forward) < 0;
  std::string text(instruction.substr(0, pos));
  text += "($-$$)";
  text += backward ? "-" : "+";
  text += HexNumber(backward ? 0 - forward : forward);
  text += instruction.substr(end);
  return text;
}

// What nasm made of one distinct instruction text.
struct Outcome {
  bool rejected = false;
  std::string text;  // the bytes, or the message of a rejected line
};

// The temporary files of one assembler run, deleted with it.
struct RunFiles {
  std::string source, output, listing;
  RunFiles() = default;
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
  ~RunFiles() {
    for (const std::string* path : {&source, &output, &listing}) {
      if (!path->empty()) DeleteWholeFile(*path);
    }
  }
};

// The distinct texts assembled in one run, by number.
struct Job {
  std::vector<uint32_t> texts;
  int round = 0;
};

struct Running {
  Job job;
  std::unique_ptr<RunFiles> files;
  std::unique_ptr<ConsoleToolRun> run;
};

std::string FirstLine(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return std::string(text);
}

// Takes the next line, without its '\n', off the front of text; false once text is used up.
bool TakeLine(std::string_view* text, std::string_view* line) {
  if (text->empty()) return false;
  const size_t end = std::min(text->find('\n'), text->size());
  *line = text->substr(0, end);
  text->remove_prefix(std::min(end + 1, text->size()));
  return true;
}

// Where each source line's bytes start in the output, from nasm's listing: its lines
// begin with the source line's number and, when the line made bytes, their address. A
// line with more bytes than a listing line holds goes on under the same number.
void ReadLineStarts(std::string_view listing, uint32_t first_line,
                    std::vector<std::optional<uint32_t>>* starts) {
  uint32_t last_line = 0;
  for (std::string_view line; TakeLine(&listing, &line);) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    uint32_t number = 0;
    const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || number == last_line) continue;
    last_line = number;
    line.remove_prefix(static_cast<size_t>(after - line.data()));
    if (line.size() < 2 || line[0] != ' ' || line[1] == ' ') continue;
    line.remove_prefix(1);
    uint32_t address = 0;
    const auto [address_end, address_error] =
        std::from_chars(line.data(), line.data() + line.size(), address, 16);
    if (address_error != std::errc() ||
        (address_end != line.data() + line.size() && *address_end != ' ')) {
      continue;
    }
    if (number >= first_line && number - first_line < starts->size()) {
      (*starts)[number - first_line] = address;
    }
  }
}

class Checker {
 public:
  Checker(const std::vector<ListingRow>& rows, const RoundTripOptions& options)
      : m_rows(rows),
        m_options(options),
        m_parallel(options.parallel_runs != 0 ? options.parallel_runs
                                              : std::max(1u, std::thread::hardware_concurrency())) {
  }

  RoundTripResult Run() {
    if (CollectAndRun() && Drain()) Compare();
    // Runs still going are killed as they go.
    m_running.clear();
    return std::move(m_result);
  }

 private:
  struct Judged {
    size_t row;
    uint32_t text;
  };

  // A row that will be judged, with the text it is judged by.
  struct Gathered {
    size_t row;
    std::string_view text;
    uint64_t hash;
  };

  // The row's text when the row can be judged.
  std::optional<std::string_view> JudgedText(size_t row) {
    const ListingRow& r = m_rows[row];
    const std::optional<uint64_t> address = ParseHex(r.Cell(1));
    std::string_view text = r.Cell(4);
    if (!address || text.empty() || !IsByteCell(r.Cell(3))) return {};
    if (std::optional<std::string> moved = RewriteRelativeTarget(text, *address)) {
      text = m_rewritten.emplace_back(std::move(*moved));
    }
    // A line break would make two source lines of one row.
    if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; })) {
      return {};
    }
    return text;
  }

  // Gathers the distinct instruction texts and hands every full run's worth to the
  // assembler at once, so the assembler works while the rest is gathered.
  bool CollectAndRun() {
    // Random code repeats about two texts in three; other code repeats more.
    m_index.Reserve(m_rows.size() / 2);
    m_outcomes.reserve(m_rows.size() / 2);
    m_judged.reserve(m_rows.size());
    // Rows go through a short pipeline: each step fetches what the next will read, and a
    // row is inserted kStep * 2 rows after it was gathered, when its lines have come.
    constexpr size_t kRowsAhead = 8;
    constexpr size_t kStep = 4;
    constexpr size_t kRing = 16;
    static_assert(kRing >= kStep * 2 + 1);
    std::array<Gathered, kRing> ring;
    size_t gathered = 0;
    size_t inserted = 0;
    Job fresh, suspect;
    for (size_t row = 0; row < m_rows.size() || inserted < gathered;) {
      if (row < m_rows.size()) {
        // The rows' texts lie in separate blocks, which the processor does not see coming.
        if (row + kRowsAhead < m_rows.size()) {
          PrefetchTwoLines(m_rows[row + kRowsAhead].Cell(0).data());
        }
        const std::optional<std::string_view> text = JudgedText(row);
        if (text) {
          const uint64_t hash = TextIndex::Hash(*text);
          ring[gathered % kRing] = {row, *text, hash};
          m_index.PrefetchSlot(hash);
          ++gathered;
        }
        ++row;
        if (gathered - inserted <= kStep * 2 && row < m_rows.size()) continue;
      }
      if (gathered - inserted > kStep) {
        m_index.PrefetchText(ring[(gathered - kStep - 1) % kRing].hash);
      }
      if (inserted < gathered && !Insert(ring[inserted++ % kRing], &fresh, &suspect)) {
        return false;
      }
    }
    m_result.checked_rows = m_judged.size();
    for (Job* job : {&suspect, &fresh}) {
      if (!job->texts.empty()) m_queue.push_back(std::move(*job));
    }
    return true;
  }

  bool Insert(const Gathered& gathered, Job* fresh, Job* suspect) {
    const auto [index, added] = m_index.Insert(gathered.text, gathered.hash);
    m_judged.push_back({gathered.row, index});
    if (!added) return true;
    m_outcomes.emplace_back();
    // nasm stops after the pass that found an error, and the run is made again without
    // the line, so the lines it will likely reject go together into runs of their own.
    Job& job = LikelyRejected(gathered.text) ? *suspect : *fresh;
    job.texts.push_back(index);
    if (job.texts.size() < kRowsPerRun) return true;
    m_queue.push_back(std::move(job));
    job = Job();
    return Pump(false);
  }

  // In 16- and 32-bit code, an operand that names a register only 64-bit code has (r8d,
  // xmm9, zmm21 ...): the disassembler lists such forms, the assembler refuses them.
  bool LikelyRejected(std::string_view text) const {
    if (m_options.bits == 64) return false;
    // ASCII only: the locale's idea of a letter has no place in an operand.
    const auto alnum = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    for (size_t at = 0; at < text.size();) {
      if (!alnum(text[at])) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text.size() && alnum(text[end])) ++end;
      std::string_view word = text.substr(at, end - at);
      at = end;
      if (word.size() > 3 && (word[0] == 'x' || word[0] == 'y' || word[0] == 'z') &&
          word[1] == 'm' && word[2] == 'm') {
        word.remove_prefix(3);
      } else if (word.size() > 1 && word[0] == 'r') {
        word.remove_prefix(1);
        if (const char last = word.back(); last == 'b' || last == 'w' || last == 'd') {
          word.remove_suffix(1);
        }
      } else {
        continue;
      }
      int number = 0;
      const auto [last, error] = std::from_chars(word.data(), word.data() + word.size(), number);
      if (error == std::errc() && last == word.data() + word.size() && number >= 8) return true;
    }
    return false;
  }

  bool Cancelled() const { return m_options.cancel && m_options.cancel->Cancelled(); }

  bool Fail(RoundTripFailure failure, int error = 0) {
    m_result.failure = failure;
    m_result.error = error;
    return false;
  }

  // Starts the queued jobs, m_parallel at a time, finishing the oldest run whenever all
  // are busy; with all, also waits for the runs still going.
  bool Pump(bool all) {
    while (!m_queue.empty() || (all && !m_running.empty())) {
      if (!m_queue.empty() && m_running.size() < m_parallel) {
        if (Cancelled()) return Fail(RoundTripFailure::kCancelled);
        std::optional<Running> started = Start(m_queue.front());
        if (!started) return false;
        m_queue.pop_front();
        m_running.push_back(std::move(*started));
        continue;
      }
      Running done = std::move(m_running.front());
      m_running.pop_front();
      if (!Finish(done)) return false;
    }
    return true;
  }

  bool Drain() { return Pump(true); }

  std::optional<Running> Start(const Job& job) {
    auto files = std::make_unique<RunFiles>();
    const std::string base = m_options.work_directory + kPathSeparator + "roundtrip-" +
                             std::to_string(m_serial) + "-" + std::to_string(m_runs++);
    files->source = base + ".asm";
    std::string source = "[bits " + std::to_string(m_options.bits) + "]\n";
    source.reserve(source.size() + job.texts.size() * 32);
    for (const uint32_t t : job.texts) {
      if (!m_outcomes[t].rejected) source.append(m_index.Text(t));
      source.push_back('\n');
    }
    if (int error = 0; !WriteWholeFile(files->source, source, &error)) {
      Fail(RoundTripFailure::kFileError, error);
      return {};
    }
    files->output = base + ".bin";
    files->listing = base + ".lst";
    ConsoleToolOptions options;
    options.own_folder = m_options.tool_folder;
    options.time_limit = m_options.time_limit;
    options.cancel = m_options.cancel;
    Running running;
    running.job = job;
    // Warnings change no bytes; without them the error output stays small. The texts hold
    // nothing for the preprocessor, which nasm would run in every pass (a quarter of its
    // time); "[bits]" is what the "bits" macro stands for.
    running.run = std::make_unique<ConsoleToolRun>(
        std::vector<std::string>{"eax_asm", "-a", "-w-all", "-f", "bin", "-o", files->output, "-l",
                                 files->listing, files->source},
        options);
    running.files = std::move(files);
    return running;
  }

  bool Finish(Running& done) {
    const ConsoleToolResult result = done.run->Finish();
    const Job& job = done.job;
    // A run cancelled before it started was never started.
    if (result.cancelled) return Fail(RoundTripFailure::kCancelled);
    if (!result.started) return Fail(RoundTripFailure::kNotStarted, result.start_error);
    if (result.timed_out) return Fail(RoundTripFailure::kTimedOut);
#ifdef SIGXFSZ
    // POSIX: a file grew past eax_asm's bound and nasm was stopped; the same rows go again
    // in two halves.
    if (result.signaled && result.signal == SIGXFSZ && job.texts.size() > 1) {
      const auto middle = job.texts.begin() + static_cast<ptrdiff_t>(job.texts.size() / 2);
      m_queue.push_back({{job.texts.begin(), middle}, job.round});
      m_queue.push_back({{middle, job.texts.end()}, job.round});
      return true;
    }
#endif
    if (!result.exited || result.too_large) {
      m_result.exit_status = -1;
      m_result.detail = result.too_large ? "too much output"
                                         : "killed by signal " + std::to_string(result.signal);
      return Fail(RoundTripFailure::kToolFailed);
    }
    if (result.exit_status != 0) {
      if (job.round + 1 < kMaxRounds && Reject(job, result.standard_error, done.files->source)) {
        m_queue.push_back({job.texts, job.round + 1});
        return true;
      }
      m_result.exit_status = result.exit_status;
      m_result.detail = FirstLine(result.standard_error);
      return Fail(RoundTripFailure::kToolFailed);
    }
    const std::string output = ReadWholeFile(done.files->output);
    const std::string listing = ReadWholeFile(done.files->listing);
    std::vector<std::optional<uint32_t>> starts(job.texts.size());
    ReadLineStarts(listing, 2, &starts);
    uint32_t end = static_cast<uint32_t>(output.size());
    for (size_t i = job.texts.size(); i-- > 0;) {
      Outcome& outcome = m_outcomes[job.texts[i]];
      if (outcome.rejected) continue;
      // A line that made no bytes has no address in the listing.
      if (!starts[i]) {
        outcome.text.clear();
        continue;
      }
      const uint32_t start = *starts[i];
      if (start > end) {
        m_result.exit_status = 0;
        m_result.detail = "listing does not match the output";
        return Fail(RoundTripFailure::kToolFailed);
      }
      outcome.text = output.substr(start, end - start);
      end = start;
    }
    return true;
  }

  // Marks the lines of the job that nasm's errors name as rejected; false when none does.
  bool Reject(const Job& job, std::string_view errors, const std::string& source_path) {
    bool any = false;
    const std::string prefix = source_path + ":";
    for (std::string_view line; TakeLine(&errors, &line);) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.starts_with(prefix)) continue;
      line.remove_prefix(prefix.size());
      uint32_t number = 0;
      const auto [after, error] = std::from_chars(line.data(), line.data() + line.size(), number);
      if (error != std::errc()) continue;
      line.remove_prefix(static_cast<size_t>(after - line.data()));
      if (!line.starts_with(": ")) continue;
      line.remove_prefix(2);
      if (line.starts_with("warning: ")) continue;
      if (const size_t colon = line.find(": "); colon != std::string_view::npos) {
        line.remove_prefix(colon + 2);
      }
      if (number < 2 || number - 2 >= job.texts.size()) continue;
      Outcome& outcome = m_outcomes[job.texts[number - 2]];
      if (outcome.rejected) continue;
      outcome.rejected = true;
      outcome.text = std::string(line);
      any = true;
    }
    return any;
  }

  void Compare() {
    // The outcomes are read in the rows' order, scattered over memory: fetch a few ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < m_judged.size(); ++i) {
      if (i + kAhead < m_judged.size()) Prefetch(&m_outcomes[m_judged[i + kAhead].text]);
      const Judged& judged = m_judged[i];
      const Outcome& outcome = m_outcomes[judged.text];
      if (!outcome.rejected && SameBytes(m_rows[judged.row].Cell(3), outcome.text)) continue;
      RoundTripMark& mark = m_result.marks.emplace_back();
      mark.row = judged.row;
      if (outcome.rejected) {
        mark.verdict = RoundTripVerdict::kRejected;
        mark.message = outcome.text;
      } else {
        mark.verdict = RoundTripVerdict::kDifferent;
        mark.bytes = outcome.text;
      }
    }
  }

  static uint64_t NextSerial() {
    static std::atomic<uint64_t> serial{0};
    return serial.fetch_add(1);
  }

  const std::vector<ListingRow>& m_rows;
  const RoundTripOptions& m_options;
  const unsigned m_parallel;
  const uint64_t m_serial = NextSerial();
  uint64_t m_runs = 0;
  RoundTripResult m_result;
  std::deque<std::string> m_rewritten;  // the texts that are not the rows' own
  TextIndex m_index;                    // the distinct texts, in the order first seen
  std::vector<Judged> m_judged;
  std::vector<Outcome> m_outcomes;  // by distinct text
  std::deque<Job> m_queue;
  std::deque<Running> m_running;
};

}  // namespace

std::string PositionFreeInstruction(std::string_view instruction, uint64_t address) {
  std::optional<std::string> moved = RewriteRelativeTarget(instruction, address);
  return moved ? std::move(*moved) : std::string(instruction);
}

RoundTripResult CheckRoundTrip(const std::vector<ListingRow>& rows,
                               const RoundTripOptions& options) {
  return Checker(rows, options).Run();
}

}  // namespace quillon
