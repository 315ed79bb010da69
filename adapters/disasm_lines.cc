#include "adapters/disasm_lines.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

// What ndisasm writes in front of the further bytes of a long instruction: the address
// column's width in spaces, then "-".
constexpr std::string_view kContinuation = "         -";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Where the further digits belong: after the digits that follow the address's "  ".
size_t DigitsEnd(std::string_view line) {
  const size_t gap = line.find("  ");
  if (gap == std::string_view::npos) return line.size();
  size_t end = gap + 2;
  while (end < line.size() && IsHexDigit(line[end])) ++end;
  return end;
}

// Whether the text at pos starts a continuation line: true, false, or unknown when the
// text ends before that is clear.
enum class Next { kContinuation, kOther, kUnknown };
Next NextLineKind(std::string_view text, size_t pos, bool at_end) {
  const std::string_view rest = text.substr(pos);
  if (rest.size() >= kContinuation.size()) {
    return rest.starts_with(kContinuation) ? Next::kContinuation : Next::kOther;
  }
  if (at_end || !kContinuation.starts_with(rest)) return Next::kOther;
  return Next::kUnknown;
}

}  // namespace

bool IsContinuationLine(std::string_view line) { return line.starts_with(kContinuation); }

void DisasmLineJoiner::Add(std::string_view piece, std::string* out, DisasmLineSink* sink) {
  // The lines still held are completed from the piece a line at a time; as soon as they are
  // given out, the rest of the piece is joined where it lies rather than copied behind them.
  size_t used = 0;
  while (!m_held.empty()) {
    if (used == piece.size()) return;
    size_t line_end = piece.find('\n', used);
    if (line_end == std::string_view::npos && m_held_open) {
      // Only a line end can finish anything, so a very long line is not scanned again.
      m_held.append(piece.substr(used));
      return;
    }
    // Lines that may be continuations are taken together, so that the held lines are not
    // joined again for each of them.
    while (line_end != std::string_view::npos && line_end + 1 < piece.size() &&
           piece[line_end + 1] == ' ') {
      line_end = piece.find('\n', line_end + 1);
    }
    // Up to that line end and the start of the line after it, which tells whether that is a
    // continuation.
    const size_t take_end = line_end == std::string_view::npos
                                ? piece.size()
                                : std::min(piece.size(), line_end + 1 + kContinuation.size());
    std::string text;
    text.swap(m_held);
    const size_t piece_base = text.size() - used;  // where piece[0] lies in text
    text.append(piece.substr(used, take_end - used));
    Process(text, false, out, sink);
    const size_t given = text.size() - m_held.size();
    if (given >= piece_base) {
      m_held.clear();
      used = given - piece_base;
      break;
    }
    used = take_end;
  }
  if (used < piece.size()) Process(piece.substr(used), false, out, sink);
}

void DisasmLineJoiner::Finish(std::string* out, DisasmLineSink* sink) {
  std::string text;
  text.swap(m_held);
  Process(text, true, out, sink);
}

void DisasmLineJoiner::Process(std::string_view text, bool at_end, std::string* out,
                               DisasmLineSink* sink) {
  const char* const data = text.data();
  const size_t size = text.size();
  size_t pos = 0;
  while (pos < size) {
    const void* found = std::memchr(data + pos, '\n', size - pos);
    if (found == nullptr) {
      if (!at_end) break;
      if (sink) sink->Line(text.substr(pos), out->size());
      out->append(data + pos, size - pos);  // a last line without its line end
      pos = size;
      break;
    }
    const size_t line_end = static_cast<size_t>(static_cast<const char*>(found) - data);
    size_t next = line_end + 1;
    // Nearly every line is followed by an address, which no continuation line begins with.
    Next kind = next < size && data[next] != ' ' ? Next::kOther : NextLineKind(text, next, at_end);
    if (kind == Next::kUnknown) break;
    if (kind == Next::kOther) {
      if (sink) sink->Line(text.substr(pos, line_end - pos), out->size());
      out->append(data + pos, next - pos);
      if (line_end == pos || data[line_end - 1] != '\r') {
        out->back() = '\r';
        out->push_back('\n');
      }
      pos = next;
      continue;
    }
    // The instruction's line and every continuation line after it become one line.
    const std::string_view line = text.substr(pos, line_end - pos);
    std::string digits;
    bool whole = true;
    bool last_has_end = true;
    while (kind == Next::kContinuation) {
      const size_t end = text.find('\n', next);
      if (end == std::string_view::npos && !at_end) {
        whole = false;
        break;
      }
      const size_t stop = end == std::string_view::npos ? size : end;
      digits.append(
          WithoutCr(text.substr(next + kContinuation.size(), stop - next - kContinuation.size())));
      last_has_end = end != std::string_view::npos;
      next = last_has_end ? end + 1 : size;
      kind = NextLineKind(text, next, at_end);
    }
    if (!whole || kind == Next::kUnknown) break;
    const size_t insert = DigitsEnd(line);
    const std::string_view head = line.substr(0, insert);
    const std::string_view tail = WithoutCr(line.substr(insert));
    if (sink) sink->Line(line, out->size());
    out->append(head);
    out->append(digits);
    out->append(tail);
    if (last_has_end) out->append("\r\n");
    pos = next;
  }
  if (pos < size) {
    m_held.assign(data + pos, size - pos);
    m_held_open = m_held.find('\n') == std::string::npos;
  }
}

std::string JoinDisasmLines(std::string_view output) {
  DisasmLineJoiner joiner;
  std::string joined;
  joined.reserve(output.size() + output.size() / 16);
  joiner.Add(output, &joined);
  joiner.Finish(&joined);
  return joined;
}

}  // namespace quillon
