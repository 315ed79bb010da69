/*
 * Reads nasm's standard error line by line for its first error and for its warnings. Both readers
 * cut at '\n', trim the line end and search for a mark. They then pass the line to SourceLine,
 * which yields a number only when the line starts with source_path.
 */
#include "tools/assembler_error.h"

#include <cctype>

namespace quillon {

namespace {

// Drops the '\r' of CRLF output and any trailing spaces.
std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  return line;
}

// The message of an error line, or nothing when the line reports no error.
bool ErrorMessage(std::string_view line, std::string_view* message) {
  // For each line, the error mark is tried before the fatal mark.
  for (std::string_view mark : {std::string_view(": error: "), std::string_view(": fatal: ")}) {
    const size_t at = line.find(mark);
    if (at != std::string_view::npos) {
      *message = line.substr(at + mark.size());
      return true;
    }
  }
  return false;
}

// The line number of "<source_path>:<digits>: ..." or 0.
int SourceLine(std::string_view line, std::string_view source_path) {
  if (source_path.empty() || line.substr(0, source_path.size()) != source_path) return 0;
  size_t pos = source_path.size();
  // A path that is only a prefix fails here: "<path>x:3:" has 'x' after the path.
  if (pos >= line.size() || line[pos] != ':') return 0;
  ++pos;
  long value = 0;
  const size_t digits_start = pos;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
    value = value * 10 + (line[pos] - '0');
    // Values above 1'000'000'000 give 0, so the cast to int cannot overflow.
    if (value > 1'000'000'000) return 0;
    ++pos;
  }
  // At least one digit and a closing ':' are needed, so "<path>::" gives 0.
  if (pos == digits_start || pos >= line.size() || line[pos] != ':') return 0;
  return static_cast<int>(value);
}

}  // namespace

AssemblerWarnings CollectAssemblerWarnings(std::string_view standard_error,
                                           std::string_view source_path) {
  static constexpr std::string_view kMark = ": warning: ";
  AssemblerWarnings warnings;
  while (!standard_error.empty()) {
    const size_t end = standard_error.find('\n');
    const std::string_view line = TrimLineEnd(standard_error.substr(0, end));
    // A last line without '\n' is consumed whole.
    standard_error.remove_prefix(end == std::string_view::npos ? standard_error.size() : end + 1);
    const size_t at = line.find(kMark);
    if (at == std::string_view::npos) continue;
    // Every warning is counted, but only the first is stored.
    if (++warnings.count > 1) continue;
    std::string_view message = line.substr(at + kMark.size());
    // The " [-w" tail is cut only when the message ends in ']'. An empty message has no " [-w", so
    // back() is never reached on it.
    if (const size_t name = message.rfind(" [-w");
        name != std::string_view::npos && message.back() == ']') {
      message = message.substr(0, name);
    }
    warnings.first = AssemblerError{SourceLine(line, source_path), std::string(message)};
  }
  return warnings;
}

AssemblerError FirstAssemblerError(std::string_view standard_error, std::string_view source_path) {
  AssemblerError first_line;
  bool have_first_line = false;
  while (!standard_error.empty()) {
    const size_t end = standard_error.find('\n');
    const std::string_view line = TrimLineEnd(standard_error.substr(0, end));
    standard_error.remove_prefix(end == std::string_view::npos ? standard_error.size() : end + 1);
    // Blank lines are skipped so they never become the fallback message.
    if (line.empty()) continue;
    std::string_view message;
    if (ErrorMessage(line, &message)) {
      return AssemblerError{SourceLine(line, source_path), std::string(message)};
    }
    if (!have_first_line) {
      first_line.message = std::string(line);
      have_first_line = true;
    }
  }
  return first_line;
}

}  // namespace quillon
