#include "listing/listing_collector.h"

#include <utility>

#include <gtest/gtest.h>

#include "listing/listing.h"

namespace quillon {
namespace {

std::string Rows(const std::vector<ListingRow>& rows) {
  std::string text;
  for (const ListingRow& row : rows) {
    for (int c = 0; c < ListingRow::kColumns; ++c) (text += row.Cell(c)) += "|";
    text += "\n";
  }
  return text;
}

// A long output with the awkward lines: empty ones, one without pairs of spaces, a
// double-byte character whose second byte would look like a line end's first byte in
// UTF-8 terms, and a last line without its line end.
std::string Output(int lines, bool with_tail) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    char address[16];
    std::snprintf(address, sizeof address, "%08X", i * 3);
    text += std::string(address) + "  89E5C3" + std::string(i % 7 + 2, ' ') + "mov ebp,esp\r\n";
    if (i % 1000 == 0) text += "\r\n";
    if (i % 1500 == 0) text += "no pairs here\r\n";
    if (i % 2000 == 0) text += "00000000  90  db \xB0\r\xA1\r\n";
  }
  if (with_tail) text += "0000FFFF  90  nop";
  return text;
}

TEST(ListingCollectorTest, PieceByPieceGivesTheRowsOfTheWhole) {
  for (const CodePage code_page : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    for (const bool with_tail : {false, true}) {
      const std::string output = Output(12000, with_tail);
      const std::string expected = Rows(ParseListing(output, code_page));
      // Pieces and runs of lines of many sizes, so that runs end everywhere in a line.
      const std::pair<size_t, size_t> cases[] = {
          {size_t{1} << 20, size_t{1} << 20},
          {65536, 100000},
          {4093, 1},
          {7, 5000},
          {1, 333},
          {1, 1},
          {2, 1},
      };
      for (const auto& [piece, batch] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(code_page) << " " << with_tail << " "
                                        << piece << " " << batch);
        ListingCollector collector(code_page, 0, batch);
        for (size_t pos = 0; pos < output.size(); pos += piece) {
          collector.Add(std::string_view(output).substr(pos, piece));
        }
        const CollectedListing listing = collector.Finish();
        EXPECT_EQ(Rows(listing.rows), expected);
        EXPECT_EQ(listing.editor_text, ListingEditorText(listing.rows));
      }
    }
  }
}

TEST(ListingCollectorTest, RowsAreReadWhileOutputStillArrives) {
  for (const CodePage code_page : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    ListingCollector collector(code_page, 0, 1);
    const std::string line = "00000000  90                nop\r\n";
    for (int i = 1; i <= 3; ++i) {
      for (char c : line) collector.Add(std::string_view(&c, 1));
      EXPECT_EQ(collector.RowCount(), static_cast<size_t>(i));
    }
    EXPECT_EQ(collector.Finish().rows.size(), 3u);
  }
}

TEST(ListingCollectorTest, NothingAddedGivesNoRows) {
  ListingCollector collector(CodePage::kUtf8);
  const CollectedListing listing = collector.Finish();
  EXPECT_TRUE(listing.rows.empty());
  EXPECT_EQ(listing.editor_text, "");
}

}  // namespace
}  // namespace quillon
