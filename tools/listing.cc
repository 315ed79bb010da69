/*
 * Turns disassembler output into listing rows and back into editor text. ParseListing cuts the
 * output into CR LF lines and each line into fields at double spaces: the first field is the
 * address, the second a run of hex digits that ListingByteCells spells in decimal and in spaced
 * hex, and Instruction takes the text after the last double space. ListingEditorText joins the
 * instruction cells with CR LF, one instruction per line.
 */
#include "tools/listing.h"

#include <array>
#include <string>
#include <tuple>

#include "bytes/byte_notation.h"
#include "bytes/large_buffer.h"
#include "text/split.h"

namespace quillon {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFieldSeparator = "  ";

// Everything after the last "  " that begins where a character begins. Occurrences may
// overlap, so in a run of spaces the last two count; a line without one is returned whole.
std::string_view Instruction(std::string_view line, CodePage cp) {
  size_t after_last = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    // For "a   b" pairs begin at 1 and 2, so after_last ends at 4 and the result is "b".
    if (line[pos] == ' ' && pos + 1 < line.size() && line[pos + 1] == ' ') {
      after_last = pos + 2;
      ++pos;
      continue;
    }
    // ASCII bytes step by one without asking the code page; other bytes step by the whole
    // character, so a byte inside a multi-byte character is never taken for the start of a pair.
    pos += static_cast<unsigned char>(line[pos]) < 0x80 ? 1 : CharLength(line, pos, cp);
  }
  return line.substr(after_last);
}

}  // namespace

std::vector<ListingRow> ParseListing(std::string_view tool_output, CodePage cp) {
  const std::vector<std::string_view> lines = SplitText(tool_output, kLineEnd, cp);
  std::vector<ListingRow> rows;
  // A mebibyte of code gives some 400,000 rows, tens of MiB of cells.
  rows.reserve(lines.size());
  AdviseLargeBuffer(rows.data(), lines.size() * sizeof(ListingRow));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::array<std::string, ListingRow::kColumns>& cells = rows.emplace_back().cells;
    const std::vector<std::string_view> fields = SplitText(lines[i], kFieldSeparator, cp);
    // Numbers start at 1 on every call; callers that parse in runs renumber.
    cells[0] = std::to_string(i + 1);
    if (!fields.empty()) cells[1] = fields[0];
    // Fields past the second are ignored; a line without a double space has its whole text as
    // address and empty byte cells.
    if (fields.size() > 1) std::tie(cells[2], cells[3]) = ListingByteCells(fields[1]);
    cells[4] = Instruction(lines[i], cp);
  }
  return rows;
}

std::string ListingEditorText(const std::vector<ListingRow>& rows) {
  size_t size = 0;
  // Summing first lets the text be reserved once.
  for (const ListingRow& row : rows) size += row.cells[4].size() + kLineEnd.size();
  std::string text;
  text.reserve(size);
  for (const ListingRow& row : rows) {
    text += row.cells[4];
    text += kLineEnd;
  }
  return text;
}

std::pair<std::string, std::string> ListingByteCells(std::string_view digits) {
  std::pair<std::string, std::string> cells;
  auto& [decimal, hex] = cells;
  hex.reserve(digits.size() + digits.size() / 2);
  decimal.reserve(digits.size() * 2);
  // "89E5C3" gives hex "89 E5 C3"; an odd last digit becomes a one-digit piece, since substr stops
  // at the end.
  for (size_t pos = 0; pos < digits.size(); pos += 2) {
    const std::string_view piece = digits.substr(pos, 2);
    if (pos != 0) {
      decimal += ' ';
      hex += ' ';
    }
    decimal += HexPairToDecimal(piece);
    hex += piece;
  }
  return cells;
}

}  // namespace quillon
