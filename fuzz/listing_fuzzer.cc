// Any bytes as the disassembler's output: parsed whole, and collected in arbitrary pieces
// as they would arrive from the pipe. The same bytes as ndisasm's own output: ecx_asm's
// line joining, fed in pieces, gives what it gives for the whole, and leaves no
// continuation line after a line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/disasm_lines.h"
#include "fuzz_check.h"
#include "listing/listing.h"
#include "listing/listing_collector.h"
#include "listing/listing_row.h"
#include "text/codepage.h"
#include "text/split.h"

namespace {

using quillon::CodePage;
using quillon::ListingRow;

bool SameRows(const std::vector<ListingRow>& a, const std::vector<ListingRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int c = 0; c < ListingRow::kColumns; ++c) {
      if (a[i].Cell(c) != b[i].Cell(c)) return false;
    }
  }
  return true;
}

// One line's row by the definition: fields cut at "  " where a character begins, the byte
// cells from field 2, the instruction after the last "  " (overlapping in a run of spaces).
ListingRow LineReference(std::string_view line, CodePage cp, size_t number) {
  const std::vector<std::string_view> fields = quillon::SplitText(line, "  ", cp);
  size_t after_last = 0;
  for (size_t pos = 0; pos < line.size(); pos += quillon::CharLength(line, pos, cp)) {
    if (line[pos] == ' ' && pos + 1 < line.size() && line[pos + 1] == ' ') after_last = pos + 2;
  }
  const std::string_view address = fields.empty() ? line : fields[0];
  const std::string_view digits = fields.size() >= 2 ? fields[1] : std::string_view();
  const auto [decimal, hex] = quillon::ListingByteCells(digits);
  const std::string number_text = std::to_string(number);
  return ListingRow({number_text, address, decimal, hex, line.substr(after_last)});
}

void Check(std::string_view output, CodePage cp, uint8_t seed) {
  const std::vector<ListingRow> rows = quillon::ParseListing(output, cp);

  // One row per line, numbered from 1 without gaps.
  const std::vector<std::string_view> lines = quillon::SplitText(output, "\r\n", cp);
  FUZZ_CHECK(rows.size() == lines.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(rows[i].Cell(0) == std::to_string(i + 1));
    FUZZ_CHECK(SameRows({rows[i]}, {LineReference(lines[i], cp, i + 1)}));
  }
  FUZZ_CHECK(quillon::ListingEditorText(rows).size() >= 2 * rows.size());

  // Pieces of sizes drawn from the seed, with a small batch so that many runs are parsed.
  quillon::ListingCollector collector(cp, 0, 1 + seed % 64);
  size_t pos = 0;
  size_t step = 1 + seed % 7;
  while (pos < output.size()) {
    const std::string_view piece = output.substr(pos, step);
    collector.Add(piece);
    pos += piece.size();
    step = step * 5 % 23 + 1;
  }
  const quillon::CollectedListing collected = collector.Finish();
  FUZZ_CHECK(SameRows(collected.rows, rows));
  FUZZ_CHECK(collected.editor_text == quillon::ListingEditorText(rows));
}

void CheckJoin(std::string_view output, uint8_t seed) {
  const std::string whole = quillon::JoinDisasmLines(output);
  quillon::DisasmLineJoiner joiner;
  std::string joined;
  size_t pos = 0;
  size_t step = 1 + seed % 11;
  while (pos < output.size()) {
    const std::string_view piece = output.substr(pos, step);
    joiner.Add(piece, &joined);
    pos += piece.size();
    step = step * 7 % 31 + 1;
  }
  joiner.Finish(&joined);
  FUZZ_CHECK(joined == whole);
  // Lines are cut at line feeds here: the joiner knows no other line end.
  size_t line_start = whole.find('\n');
  while (line_start != std::string::npos && line_start + 1 < whole.size()) {
    FUZZ_CHECK(!quillon::IsContinuationLine(std::string_view(whole).substr(line_start + 1)));
    line_start = whole.find('\n', line_start + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t seed = data[0];
  const std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);
  Check(output, CodePage::kUtf8, seed);
  Check(output, CodePage::kDoubleByte, seed);
  CheckJoin(output, seed);
  return 0;
}
