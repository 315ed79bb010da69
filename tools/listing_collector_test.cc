#include "tools/listing_collector.h"

#include <gtest/gtest.h>

#include "tools/listing.h"

namespace quillon {
namespace {

std::string Rows(const std::vector<ListingRow>& rows) {
  std::string text;
  for (const ListingRow& row : rows) {
    for (const std::string& cell : row.cells) text += cell + "|";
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
      for (const size_t piece : {size_t{1} << 20, size_t{65536}, size_t{4093}, size_t{7}}) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(code_page) << " " << with_tail << " " << piece);
        ListingCollector collector(code_page);
        for (size_t pos = 0; pos < output.size(); pos += piece) {
          collector.Add(std::string_view(output).substr(pos, piece));
        }
        EXPECT_EQ(Rows(collector.Finish()), expected);
      }
    }
  }
}

TEST(ListingCollectorTest, NothingAddedGivesNoRows) {
  ListingCollector collector(CodePage::kUtf8);
  EXPECT_TRUE(collector.Finish().empty());
}

}  // namespace
}  // namespace quillon
