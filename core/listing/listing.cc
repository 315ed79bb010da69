#include "listing/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "bytes/byte_notation.h"
#include "text/split.h"

namespace quillon {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The parts of one line that the listing shows.
struct LineParts {
  std::string_view address;      // field 1
  std::string_view digits;       // field 2, empty when the line has none
  std::string_view instruction;  // after the last "  ", or the whole line
};

// One pass over the line. Fields end at each "  " found scanning on after the previous one,
// as SplitText cuts them; the instruction starts after the last "  ", where occurrences may
// overlap, so in a run of spaces the last two count. Both only where a character begins.
LineParts CutLine(std::string_view line, CodePage cp) {
  constexpr size_t kNone = std::string_view::npos;
  size_t first = kNone;
  size_t second = kNone;
  size_t after_last = 0;
  auto field_end = [&](size_t at) {
    if (first == kNone) {
      first = at;
    } else if (second == kNone) {
      second = at;
    }
  };
  if (cp == CodePage::kUtf8) {
    // Every ASCII byte begins a character in UTF-8, so whole runs of spaces can be taken
    // at once: the field ends fall at the run's start and every second space after it,
    // and the last pair is the run's last two spaces.
    size_t pos = 0;
    while ((pos = line.find(' ', pos)) != kNone) {
      size_t end = pos + 1;
      while (end < line.size() && line[end] == ' ') ++end;
      if (end - pos >= 2) {
        after_last = end;
        for (size_t at = pos; at + 1 < end && second == kNone; at += 2) field_end(at);
      }
      pos = end;
    }
  } else {
    size_t next_field = 0;
    size_t pos = 0;
    while (pos < line.size()) {
      const auto c = static_cast<unsigned char>(line[pos]);
      if (c == ' ' && pos + 1 < line.size() && line[pos + 1] == ' ') {
        after_last = pos + 2;
        if (pos >= next_field) {
          field_end(pos);
          next_field = pos + 2;
        }
        ++pos;
        continue;
      }
      pos += c < 0x80 ? 1 : CharLength(line, pos, cp);
    }
  }
  LineParts parts;
  parts.instruction = line.substr(after_last);
  if (first == kNone) {
    parts.address = line;
    return parts;
  }
  parts.address = line.substr(0, first);
  const size_t digits_end = second == kNone ? line.size() : second;
  parts.digits = line.substr(first + 2, digits_end - first - 2);
  return parts;
}

// Writes the byte cells into out_decimal and out_hex, which have room for them (at most
// 12 and 3 characters per piece).
void WriteByteCells(std::string_view digits, char* out_decimal, size_t* decimal_size, char* out_hex,
                    size_t* hex_size) {
  char* decimal = out_decimal;
  char* hex = out_hex;
  for (size_t pos = 0; pos < digits.size(); pos += 2) {
    const std::string_view piece = digits.substr(pos, 2);
    if (pos != 0) {
      *decimal++ = ' ';
      *hex++ = ' ';
    }
    decimal = std::to_chars(decimal, decimal + 11, HexPairValue(piece)).ptr;
    for (char c : piece) *hex++ = c;
  }
  *decimal_size = static_cast<size_t>(decimal - out_decimal);
  *hex_size = static_cast<size_t>(hex - out_hex);
}

// The two byte cells of one digits field, written into stack room when it is short enough,
// as it is for every line the disassembler gives.
class ByteCells {
 public:
  explicit ByteCells(std::string_view digits) {
    const size_t pieces = (digits.size() + 1) / 2;
    char* out_decimal = m_stack_decimal;
    char* out_hex = m_stack_hex;
    if (pieces > kStackPieces) {
      m_heap_decimal.resize(pieces * 12);
      m_heap_hex.resize(pieces * 3);
      out_decimal = m_heap_decimal.data();
      out_hex = m_heap_hex.data();
    }
    size_t decimal_size = 0;
    size_t hex_size = 0;
    WriteByteCells(digits, out_decimal, &decimal_size, out_hex, &hex_size);
    m_decimal = std::string_view(out_decimal, decimal_size);
    m_hex = std::string_view(out_hex, hex_size);
  }
  ByteCells(const ByteCells&) = delete;
  ByteCells& operator=(const ByteCells&) = delete;

  std::string_view Decimal() const { return m_decimal; }
  std::string_view Hex() const { return m_hex; }

 private:
  static constexpr size_t kStackPieces = 64;
  char m_stack_decimal[kStackPieces * 12];
  char m_stack_hex[kStackPieces * 3];
  std::string m_heap_decimal;
  std::string m_heap_hex;
  std::string_view m_decimal;
  std::string_view m_hex;
};

}  // namespace

void AppendListingRows(std::string_view tool_output, CodePage cp, std::vector<ListingRow>* rows) {
  const std::vector<std::string_view> lines = SplitText(tool_output, kLineEnd, cp);
  if (const size_t needed = rows->size() + lines.size(); needed > rows->capacity()) {
    rows->reserve(std::max(needed, 2 * rows->capacity()));  // growth stays amortised
  }
  for (std::string_view line : lines) {
    const size_t number = rows->size() + 1;
    const LineParts parts = CutLine(line, cp);
    char text[24];
    const std::string_view number_text(text, std::to_chars(text, text + sizeof text, number).ptr);
    const ByteCells bytes(parts.digits);
    rows->emplace_back().Assign(
        {number_text, parts.address, bytes.Decimal(), bytes.Hex(), parts.instruction});
  }
}

std::vector<ListingRow> ParseListing(std::string_view tool_output, CodePage cp) {
  std::vector<ListingRow> rows;
  AppendListingRows(tool_output, cp, &rows);
  return rows;
}

std::string ListingEditorText(const std::vector<ListingRow>& rows) {
  size_t size = 0;
  for (const ListingRow& row : rows) size += row.Cell(4).size() + kLineEnd.size();
  std::string text;
  text.reserve(size);
  for (const ListingRow& row : rows) {
    text += row.Cell(4);
    text += kLineEnd;
  }
  return text;
}

std::pair<std::string, std::string> ListingByteCells(std::string_view digits) {
  const ByteCells cells(digits);
  return {std::string(cells.Decimal()), std::string(cells.Hex())};
}

}  // namespace quillon
