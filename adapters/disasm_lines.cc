#include "adapters/disasm_lines.h"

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

void AppendLineEnd(std::string_view line, std::string* out) {
  out->append(line);
  out->append(line.ends_with('\r') ? "\n" : "\r\n");
}

}  // namespace

bool IsContinuationLine(std::string_view line) { return line.starts_with(kContinuation); }

void DisasmLineJoiner::Add(std::string_view piece, std::string* out) {
  if (m_held.empty()) {
    Process(piece, false, out);
    return;
  }
  // A line that is still open takes the piece; only a new line end can finish anything,
  // which keeps a very long line from being scanned again for every piece.
  const bool was_open_line = m_held.find('\n') == std::string::npos;
  m_held.append(piece);
  if (was_open_line && piece.find('\n') == std::string_view::npos) return;
  std::string text;
  text.swap(m_held);
  Process(text, false, out);
}

void DisasmLineJoiner::Finish(std::string* out) {
  std::string text;
  text.swap(m_held);
  Process(text, true, out);
}

void DisasmLineJoiner::Process(std::string_view text, bool at_end, std::string* out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t line_end = text.find('\n', pos);
    if (line_end == std::string_view::npos) {
      if (!at_end) break;
      out->append(text.substr(pos));  // a last line without its line end
      pos = text.size();
      break;
    }
    const std::string_view line = text.substr(pos, line_end - pos);
    size_t next = line_end + 1;
    Next kind = NextLineKind(text, next, at_end);
    if (kind == Next::kUnknown) break;
    if (kind == Next::kOther) {
      AppendLineEnd(line, out);
      pos = next;
      continue;
    }
    // The instruction's line and every continuation line after it become one line.
    std::string digits;
    bool whole = true;
    bool last_has_end = true;
    while (kind == Next::kContinuation) {
      const size_t end = text.find('\n', next);
      if (end == std::string_view::npos && !at_end) {
        whole = false;
        break;
      }
      const size_t stop = end == std::string_view::npos ? text.size() : end;
      digits.append(
          WithoutCr(text.substr(next + kContinuation.size(), stop - next - kContinuation.size())));
      last_has_end = end != std::string_view::npos;
      next = last_has_end ? end + 1 : text.size();
      kind = NextLineKind(text, next, at_end);
    }
    if (!whole || kind == Next::kUnknown) break;
    const size_t insert = DigitsEnd(line);
    const std::string_view head = line.substr(0, insert);
    const std::string_view tail = WithoutCr(line.substr(insert));
    out->append(head);
    out->append(digits);
    out->append(tail);
    if (last_has_end) out->append("\r\n");
    pos = next;
  }
  if (pos < text.size()) m_held.assign(text.substr(pos));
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
