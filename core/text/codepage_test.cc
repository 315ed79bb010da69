/*
 * Checks the character rules and name lookups of codepage.h on fixed byte strings. Each case runs
 * straight through the function under test with no system state, so it holds on every platform.
 * The UTF-8 cases also tie CharLength, IsValidUtf8 and Utf8SequenceLength to one another.
 */
#include "text/codepage.h"

#include <utility>

#include <gtest/gtest.h>

#include "text/gbk_text.h"

namespace quillon {
namespace {

TEST(CodePageTest, CharLengthDoubleByte) {
  // Offset 4 is a lead byte with nothing after it, so it counts as 1; offset 5 is the end of the
  // text, which gives 0.
  const std::string_view text = "a\xC4\xE3,\xA3";  // "a", one GBK character, ",", a lone lead byte
  EXPECT_EQ(CharLength(text, 0, CodePage::kDoubleByte), 1u);
  EXPECT_EQ(CharLength(text, 1, CodePage::kDoubleByte), 2u);
  EXPECT_EQ(CharLength(text, 3, CodePage::kDoubleByte), 1u);
  EXPECT_EQ(CharLength(text, 4, CodePage::kDoubleByte), 1u);
  EXPECT_EQ(CharLength(text, 5, CodePage::kDoubleByte), 0u);
}

TEST(CodePageTest, CharLengthUtf8) {
  const std::string_view text = "a\xE4\xBD\xA0\xF0\x9F\x98\x80\xE4\xBD";  // a, 你, 😀, cut 你
  EXPECT_EQ(CharLength(text, 0, CodePage::kUtf8), 1u);
  EXPECT_EQ(CharLength(text, 1, CodePage::kUtf8), 3u);
  EXPECT_EQ(CharLength(text, 4, CodePage::kUtf8), 4u);
  // Only E4 BD remain at offset 8, so Utf8SequenceLength gives 0 and CharLength raises it to 1.
  EXPECT_EQ(CharLength(text, 8, CodePage::kUtf8), 1u);  // truncated sequence: byte by byte
  // A lone continuation byte is no sequence either.
  EXPECT_EQ(CharLength("\x80,", 0, CodePage::kUtf8), 1u);
}

// CharLength and IsValidUtf8 take the same sequences as characters: an overlong form, a
// surrogate or a value past U+10FFFF is no character, so it counts one byte at a time.
TEST(CodePageTest, CharLengthTakesOnlyWellFormedUtf8) {
  struct Case {
    std::string_view text;
    bool well_formed;
  };
  const Case cases[] = {
      {"\xC3\xA9", true},           // U+00E9
      {"\xC1\xBF", false},          // overlong U+007F
      {"\xE0\xA0\x80", true},       // U+0800
      {"\xE0\x9F\xBF", false},      // overlong U+07FF
      {"\xED\x9F\xBF", true},       // U+D7FF
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xEF\xBF\xBF", true},       // U+FFFF
      {"\xF0\x90\x80\x80", true},   // U+10000
      {"\xF0\x8F\xBF\xBF", false},  // overlong U+FFFF
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // U+110000
      {"\xF5\x80\x80\x80", false},  // no lead byte
      {"\xE4\xBD\x41", false},      // a continuation byte missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(IsValidUtf8(c.text), c.well_formed);
    // A well-formed case is one character spanning the whole text; a malformed one is a one-byte
    // step for CharLength and 0 for Utf8SequenceLength.
    EXPECT_EQ(CharLength(c.text, 0, CodePage::kUtf8), c.well_formed ? c.text.size() : 1u);
    EXPECT_EQ(Utf8SequenceLength(c.text, 0), c.well_formed ? c.text.size() : 0u);
  }
}

TEST(CodePageTest, FullWidthForms) {
  struct Case {
    std::string_view text;
    CodePage code_page;
    char ascii;
    size_t length;
  };
  // The '\0' rows still report the full character length. A3 FB is in the A3 row but is no mapped
  // byte, and EF BD 9B fails the EF BC test. Plain "5" is one byte, not three.
  const Case cases[] = {
      {"\xA3\xB0", CodePage::kDoubleByte, '0', 2},
      {"\xA3\xB9", CodePage::kDoubleByte, '9', 2},
      {"\xA3\xAB", CodePage::kDoubleByte, '+', 2},
      {"\xA3\xAD", CodePage::kDoubleByte, '-', 2},
      {"\xA1\xA1", CodePage::kDoubleByte, ' ', 2},
      {"\xA3\xFB", CodePage::kDoubleByte, '\0', 2},
      {"\xEF\xBC\x90", CodePage::kUtf8, '0', 3},
      {"\xEF\xBC\x99", CodePage::kUtf8, '9', 3},
      {"\xEF\xBC\x8B", CodePage::kUtf8, '+', 3},
      {"\xEF\xBC\x8D", CodePage::kUtf8, '-', 3},
      {"\xE3\x80\x80", CodePage::kUtf8, ' ', 3},
      {"\xEF\xBD\x9B", CodePage::kUtf8, '\0', 3},
      {"5", CodePage::kUtf8, '\0', 1},
  };
  for (const Case& c : cases) {
    size_t length = 0;
    EXPECT_EQ(FullWidthToAscii(c.text, 0, c.code_page, &length), c.ascii) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

TEST(CodePageTest, FromLocale) {
  EXPECT_EQ(CodePageForLocaleName("C"), CodePage::kUtf8);
  EXPECT_EQ(CodePageForLocaleName("POSIX"), CodePage::kUtf8);
  // With a dot, the charset after it decides. "C.UTF-8" normalises to "utf8", and
  // "zh_CN.GB2312@euro" drops "@euro" before the lookup.
  EXPECT_EQ(CodePageForLocaleName("C.UTF-8"), CodePage::kUtf8);
  EXPECT_EQ(CodePageForLocaleName("zh_CN.UTF-8"), CodePage::kUtf8);
  EXPECT_EQ(CodePageForLocaleName("zh_CN.GBK"), CodePage::kDoubleByte);
  EXPECT_EQ(CodePageForLocaleName("zh_CN.gb18030"), CodePage::kDoubleByte);
  EXPECT_EQ(CodePageForLocaleName("zh_CN.GB2312@euro"), CodePage::kDoubleByte);
  // This name is not in the double-byte list, so it falls to UTF-8.
  EXPECT_EQ(CodePageForCharset("ANSI_X3.4-1968"), CodePage::kUtf8);
  EXPECT_EQ(CodePageForCharset("utf8"), CodePage::kUtf8);
  EXPECT_EQ(CodePageForCharset("CP936"), CodePage::kDoubleByte);
}

TEST(CodePageTest, FromWindowsCodePage) {
  // 1252 and 437 are absent from the switch and take its default.
  const std::pair<unsigned, CodePage> cases[] = {
      {936, CodePage::kDoubleByte}, {950, CodePage::kDoubleByte}, {932, CodePage::kDoubleByte},
      {949, CodePage::kDoubleByte}, {65001, CodePage::kUtf8},     {1252, CodePage::kUtf8},
      {437, CodePage::kUtf8},
  };
  for (const auto& [number, code_page] : cases) {
    EXPECT_EQ(CodePageForWindowsCodePage(number), code_page) << number;
  }
}

}  // namespace
}  // namespace quillon
