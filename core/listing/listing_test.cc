/*
 * Checks that ParseListing turns disassembler output into rows of line number, address, decimal
 * bytes, hex bytes and instruction, that ListingEditorText joins the instruction cells into the
 * editor's text, and that ListingByteCells splits a run of hex digits into both byte cells.
 * Expected rows are compared as owned strings.
 */
#include "listing/listing.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {
namespace {

using Cells = std::array<std::string, ListingRow::kColumns>;

// Most outputs here are plain ASCII, so their rows must come out the same whatever the code page.
constexpr CodePage kBothCodePages[] = {CodePage::kDoubleByte, CodePage::kUtf8};

std::string Spaces(size_t count) { return std::string(count, ' '); }

// Copies each row's cells into owned strings, so that whole listings compare with EXPECT_EQ and
// print when they differ.
std::vector<Cells> CellsOf(const std::vector<ListingRow>& rows) {
  std::vector<Cells> cells;
  for (const ListingRow& row : rows) {
    Cells& row_cells = cells.emplace_back();
    for (int c = 0; c < ListingRow::kColumns; ++c) row_cells[c] = row.Cell(c);
  }
  return cells;
}

// The two lines of the usual disassembler output for "push ebp" and "mov ebp,esp".
std::string WorkedExample(bool final_line_end) {
  // The padding puts each instruction at column 28: "00000000  55" is 12 bytes plus 16 spaces, and
  // "00000001  89E5" is 14 bytes plus 14.
  return "00000000  55" + Spaces(16) + "push ebp\r\n" + "00000001  89E5" + Spaces(14) +
         "mov ebp,esp" + (final_line_end ? "\r\n" : "");
}

TEST(ListingTest, ParseListing) {
  const std::vector<Cells> worked_example_rows = {
      {"1", "00000000", "85", "55", "push ebp"},
      {"2", "00000001", "137 229", "89 E5", "mov ebp,esp"},
  };
  struct Case {
    std::string name;
    std::string output;
    std::vector<Cells> rows;
  };
  // Together these cases pin down the splitting. Surplus spaces before the instruction are
  // dropped. An instruction holding a pair of spaces keeps only the part after the last pair. A
  // line with no pair gives its whole text as both address and instruction. A lone line feed does
  // not end a line.
  const Case cases[] = {
      {"worked example", WorkedExample(true), worked_example_rows},
      {"no final line end", WorkedExample(false), worked_example_rows},
      {"empty output", "", {}},
      {"three spaces before the instruction",
       "00000000  C3   ret\r\n",
       {{"1", "00000000", "195", "C3", "ret"}}},
      {"four spaces before the instruction",
       "00000000  C3    ret\r\n",
       {{"1", "00000000", "195", "C3", "ret"}}},
      {"instruction holding two spaces",
       "00000005  E8  call  near 0x10\r\n",
       {{"1", "00000005", "232", "E8", "near 0x10"}}},
      {"field 2 of odd length",
       "00000000  ABC  foo\r\n",
       {{"1", "00000000", "171 12", "AB C", "foo"}}},
      {"empty field 2", "00000000    nop\r\n", {{"1", "00000000", "", "", "nop"}}},
      {"an instruction of fifteen bytes, its continuation joined by the adapter",
       "0000001E  648FEA781084987856341244332211  bextr eax,dword [fs:eax]\r\n"
       "0000002D  90                nop\r\n",
       {{"1", "0000001E", "100 143 234 120 16 132 152 120 86 52 18 68 51 34 17",
         "64 8F EA 78 10 84 98 78 56 34 12 44 33 22 11", "bextr eax,dword [fs:eax]"},
        {"2", "0000002D", "144", "90", "nop"}}},
      {"no pair of spaces", "garbage line\r\n", {{"1", "garbage line", "", "", "garbage line"}}},
      {"line ends with the separator", "00000000  \r\n", {{"1", "00000000", "", "", ""}}},
      {"empty line between two",
       "A  01  x\r\n\r\nB  02  y\r\n",
       {{"1", "A", "1", "01", "x"}, {"2", "", "", "", ""}, {"3", "B", "2", "02", "y"}}},
      {"lone line feed inside a line",
       "00000000  55  push ebp\n00000001  C3  ret\r\n",
       {{"1", "00000000", "85", "55", "ret"}}},
      {"digits that are no hexadecimal", "00  G1  x\r\n", {{"1", "00", "-31", "G1", "x"}}},
  };
  // Each case is checked under both code pages.
  for (const Case& c : cases) {
    for (CodePage cp : kBothCodePages) {
      EXPECT_EQ(CellsOf(ParseListing(c.output, cp)), c.rows)
          << c.name << " cp " << static_cast<int>(cp);
    }
  }
}

// Row numbers count lines from 1, whatever the addresses say: here all 1000 rows share address
// 00000000.
TEST(ListingTest, RowNumbersRunWithoutGap) {
  std::string output;
  for (int i = 0; i < 1000; ++i) output += "00000000  90" + Spaces(16) + "nop\r\n";
  const std::vector<ListingRow> rows = ParseListing(output, CodePage::kUtf8);
  ASSERT_EQ(rows.size(), 1000u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Cell(0), std::to_string(i + 1));
}

// The separators count only where a character begins: GBK 0x81 0x20 is one character.
TEST(ListingTest, SpaceInsideDoubleByteCharacterIsNoSeparator) {
  // Under the double-byte code page the lead byte 0x81 takes the space after it, so no pair of
  // spaces is left. Under UTF-8 the lone pair splits the line, and "x" serves as both the byte
  // field and the instruction.
  const std::string line = std::string("0\x81") + "  x\r\n";  // 0, 0x81 0x20, space, x
  EXPECT_EQ(CellsOf(ParseListing(line, CodePage::kDoubleByte)),
            (std::vector<Cells>{{"1", "0\x81  x", "", "", "0\x81  x"}}));
  EXPECT_EQ(CellsOf(ParseListing(line, CodePage::kUtf8)),
            (std::vector<Cells>{{"1", "0\x81", "-2", "x", "x"}}));
}

// Each row, an empty one included, gives its instruction and "\r\n". A last line without its line
// end still gets one.
TEST(ListingTest, ListingEditorText) {
  EXPECT_EQ(ListingEditorText(ParseListing(WorkedExample(true), CodePage::kUtf8)),
            "push ebp\r\nmov ebp,esp\r\n");
  EXPECT_EQ(ListingEditorText(ParseListing("A  01  x\r\n\r\nB  02  y", CodePage::kUtf8)),
            "x\r\n\r\ny\r\n");
  EXPECT_EQ(ListingEditorText({}), "");
}

TEST(ListingTest, ListingByteCells) {
  struct Case {
    std::string_view digits;
    std::string_view decimal;
    std::string_view hex;
  };
  // With an odd number of digits the last one stands as a byte by itself: "ABC" gives AB (171) and
  // C (12).
  const Case cases[] = {
      {"", "", ""},
      {"55", "85", "55"},
      {"89E5", "137 229", "89 E5"},
      {"ABC", "171 12", "AB C"},
      {"C", "12", "C"},
      {"c7050000", "199 5 0 0", "c7 05 00 00"},
      {"G", "-2", "G"},
  };
  for (const Case& c : cases) {
    const auto [decimal, hex] = ListingByteCells(c.digits);
    EXPECT_EQ(decimal, c.decimal) << c.digits;
    EXPECT_EQ(hex, c.hex) << c.digits;
  }
}

}  // namespace
}  // namespace quillon
