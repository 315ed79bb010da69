#include "text/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using Pieces = std::vector<std::string>;

Pieces Split(std::string_view text, std::string_view separator, CodePage code_page) {
  Pieces out;
  for (std::string_view piece : SplitText(text, separator, code_page)) out.emplace_back(piece);
  return out;
}

TEST(SplitTextTest, Rules) {
  struct Case {
    std::string_view text;
    std::string_view separator;
    Pieces pieces;
  };
  const Case cases[] = {
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {",a", ",", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b,", ",", {"a", "b"}},
      {",", ",", {""}},
      {",,", ",", {"", ""}},
      {"a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
      {"a\nb", "\r\n", {"a\nb"}},
      {"00  55    push", "  ", {"00", "55", "", "push"}},
      {"00  55   push", "  ", {"00", "55", " push"}},
  };
  for (const Case& c : cases) {
    for (CodePage code_page : {CodePage::kDoubleByte, CodePage::kUtf8}) {
      EXPECT_EQ(Split(c.text, c.separator, code_page), c.pieces) << c.text;
    }
  }
}

TEST(SplitTextTest, SeparatorOnlyWhereACharacterBegins) {
  // GBK 0x81 0x2C is one character whose trailing byte is ','.
  EXPECT_EQ(Split("1\x81,2,3", ",", CodePage::kDoubleByte), (Pieces{"1\x81,2", "3"}));
  // The same bytes are not valid UTF-8, so there the trailing ',' separates.
  EXPECT_EQ(Split("1\x81,2,3", ",", CodePage::kUtf8), (Pieces{"1\x81", "2", "3"}));
  // A valid UTF-8 character is never cut.
  EXPECT_EQ(Split("\xE4\xBD\xA0,\xE5\xA5\xBD", ",", CodePage::kUtf8),
            (Pieces{"\xE4\xBD\xA0", "\xE5\xA5\xBD"}));
}

}  // namespace
}  // namespace quillon
