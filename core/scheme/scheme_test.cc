/*
 * Tests scheme texts: the slot table's order and picker names, and SchemeText's signed output. It
 * covers how ParseSchemeText reads colours, face and size under both code pages, and which texts
 * yield no scheme. It also covers GBK face names read on a UTF-8 system, cuts at character
 * boundaries, and loading schemes from blocks written to a data.dsn file in a temporary directory.
 */
#include "scheme/scheme.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_ops.h"
#include "scheme/scheme_block.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

// Each parse case runs under both code pages and expects the same result.
constexpr CodePage kBoth[] = {CodePage::kDoubleByte, CodePage::kUtf8};

// The colours a scheme sets, slot by slot; -1 where the slot keeps its colour.
std::vector<int> Colours(const ParsedScheme& scheme) {
  std::vector<int> out;
  // Parsing masks colours to 24 bits, so -1 never comes from a field and can mark an untouched
  // slot.
  for (const std::optional<int>& colour : scheme.colours) out.push_back(colour.value_or(-1));
  return out;
}

// The values themselves are pinned by the default scheme text in scheme_block_test.cc.
std::vector<int> DefaultColours() {
  const SchemeColours colours = DefaultSchemeColours();
  return std::vector<int>(colours.begin(), colours.end());
}

TEST(SchemeTest, SlotTable) {
  ASSERT_EQ(kSchemeSlots.size(), 12u);
  for (size_t i = 0; i < kSchemeSlots.size(); ++i) {
    EXPECT_EQ(kSchemeSlots[i].slot, static_cast<int>(i) + 1);
  }
  EXPECT_EQ(kSchemeSlots[0].picker, "寄存器");
  EXPECT_EQ(kSchemeSlots[5].picker, "背景颜色");
  EXPECT_EQ(kSchemeSlots[11].picker, "光标颜色");
}

TEST(SchemeTest, SchemeTextIsSignedDecimal) {
  SchemeColours colours = DefaultSchemeColours();
  colours[0] = -1;
  colours[11] = 0;
  EXPECT_EQ(SchemeText(colours, "Courier New", -5),
            "-1,65280,33023,8429696,16711935,2499614,255,2499614,8421504,16777215,16744576,0"
            "\r\nCourier New,-5");
}

struct ParseCase {
  const char* name;
  std::string text;
  std::vector<int> colours;  // -1: slot untouched
  std::string face_name;
  int point_size;
};

const std::string kRest = ",-1,-1,-1,-1,-1,-1,-1,-1,-1";

TEST(SchemeTest, ParseSchemeText) {
  const std::vector<int> keep(12, -1);
  std::vector<int> first_three = keep;
  first_three[0] = 255;
  first_three[1] = 0;
  first_three[2] = 16777215;
  // The text "  255abc,,\t7" splits into three fields. Leading blanks and trailing letters are
  // ignored, and the empty middle field reads 0.
  std::vector<int> lenient = keep;
  lenient[0] = 255;
  lenient[1] = 0;
  lenient[2] = 7;
  std::vector<int> masked = keep;
  masked[0] = 16777215;
  masked[1] = 0x345678;
  // Thirteen fields are given, and only the first twelve fill slots, so 13 is dropped.
  std::vector<int> thirteen;
  for (int i = 1; i <= 12; ++i) thirteen.push_back(i);
  const ParseCase cases[] = {
      {"default", DefaultSchemeText(), DefaultColours(), "Fixedsys", 12},
      {"short first line", "255,0,16777215\r\nArial,9", first_three, "Arial", 9},
      {"lenient fields", "  255abc,,\t7\r\nArial,9", lenient, "Arial", 9},
      {"low 24 bits", "-1,305419896\r\nArial,9", masked, "Arial", 9},
      {"thirteen fields", "1,2,3,4,5,6,7,8,9,10,11,12,13\r\nArial,9", thirteen, "Arial", 9},
      {"negative size", "255,0,16777215\r\nCourier New,-5", first_three, "Courier New", 0},
      {"no second line", "255,0,16777215", first_three, "Fixedsys", 12},
      {"no second line, line break", "255,0,16777215\r\n", first_three, "Fixedsys", 12},
      {"face without size", "255,0,16777215\r\nArial", first_three, "Arial", 12},
      {"face kept as it stands", "255,0,16777215\r\n Arial ,10", first_three, " Arial ", 10},
      {"empty face", "255,0,16777215\r\n,10", first_three, "", 10},
      {"size read leniently", "255,0,16777215\r\nArial, 14pt", first_three, "Arial", 14},
      {"further fields and lines", "255,0,16777215\r\nArial,9,bold\r\n1,2", first_three, "Arial",
       9},
      {"font only", "\r\nArial,9", keep, "Arial", 9},
      {"ends at a zero byte", std::string("255,0,16777215\r\nArial,9\0,7", 26), first_three,
       "Arial", 9},
  };
  // The remaining cases cover these points. A face name keeps its spaces, and an empty face stays
  // empty. A second line without a size takes 12. A line with only "\r\n" after the colours counts
  // as no font line. An empty first line with a font line still makes a scheme. The explicit
  // length 26 keeps "\0,7" in the string, and the parse drops it.
  for (const ParseCase& c : cases) {
    for (CodePage code_page : kBoth) {
      const std::optional<ParsedScheme> scheme = ParseSchemeText(c.text, code_page);
      ASSERT_TRUE(scheme.has_value()) << c.name;
      EXPECT_EQ(Colours(*scheme), c.colours) << c.name;
      EXPECT_EQ(scheme->face_name, c.face_name) << c.name;
      EXPECT_EQ(scheme->point_size, c.point_size) << c.name;
    }
  }
}

TEST(SchemeTest, TextWithNothingInItIsNoScheme) {
  for (CodePage code_page : kBoth) {
    // The literal is split so that "\0" is not followed by "1", which would make the octal escape
    // "\01". The length 13 is given because the text starts with a zero byte.
    const std::string zero_first(
        "\0"
        "1,2\r\nArial,9",
        13);
    // "\r\n" yields neither a colour field nor a font field, so it counts as no scheme.
    for (const std::string& text : {std::string(), std::string("\r\n"), zero_first}) {
      EXPECT_FALSE(ParseSchemeText(text, code_page).has_value()) << text;
    }
  }
}

TEST(SchemeTest, ChineseFaceNames) {
  const std::string song_utf8 = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体
  const std::string song_gbk = "\xCB\xCE\xCC\xE5";
  struct Case {
    std::string line;
    CodePage code_page;
    std::string face_name;
  };
  // The third case expects GbkToUtf8 of song_gbk to equal song_utf8.
  const Case cases[] = {
      {song_gbk + ",10", CodePage::kDoubleByte, song_gbk},
      {song_utf8 + ",10", CodePage::kUtf8, song_utf8},
      // Written on a Chinese Windows machine, read on a UTF-8 system.
      {song_gbk + ",10", CodePage::kUtf8, song_utf8},
      // Neither UTF-8 nor GBK: left as it is.
      {"\xFF\xFF,10", CodePage::kUtf8, "\xFF\xFF"},
  };
  for (const Case& c : cases) {
    const std::optional<ParsedScheme> scheme = ParseSchemeText("1\r\n" + c.line, c.code_page);
    ASSERT_TRUE(scheme.has_value());
    EXPECT_EQ(scheme->face_name, c.face_name);
    EXPECT_EQ(scheme->point_size, 10);
  }
}

TEST(SchemeTest, LongFaceNamesAreCutAtACharacter) {
  std::string gbk = "a";
  std::string utf8;
  // Worked: "a" plus 16 two-byte pairs is 33 bytes and cuts to 31, which is "a" and 15 pairs. With
  // "ab" in front, 31 would split a pair, so the cut is 30. Eleven 3-byte characters make 33 bytes
  // and cut to 30.
  for (int i = 0; i < 16; ++i) gbk += "\xCB\xCE";       // 33 bytes
  for (int i = 0; i < 11; ++i) utf8 += "\xE5\xAE\x8B";  // 33 bytes
  const std::string ascii(40, 'x');
  struct Case {
    std::string name;
    CodePage code_page;
    std::string cut;
  };
  // In the last case, "a" plus 10 GBK pairs is 21 bytes. Converted, it becomes 1 + 10 × 3 = 31
  // bytes, which fits exactly.
  const Case cases[] = {
      {gbk, CodePage::kDoubleByte, gbk.substr(0, 31)},
      {"ab" + gbk.substr(1), CodePage::kDoubleByte, "ab" + gbk.substr(1, 28)},
      {utf8, CodePage::kUtf8, utf8.substr(0, 30)},
      {ascii, CodePage::kUtf8, ascii.substr(0, 31)},
      {ascii.substr(0, 31), CodePage::kUtf8, ascii.substr(0, 31)},
      // GBK read on a UTF-8 system grows from 2 to 3 bytes a character before the cut.
      {"a" + gbk.substr(1, 20), CodePage::kUtf8, "a" + utf8.substr(0, 30)},
  };
  for (const Case& c : cases) {
    const std::optional<ParsedScheme> scheme =
        ParseSchemeText("1\r\n" + c.name + ",9", c.code_page);
    ASSERT_TRUE(scheme.has_value());
    EXPECT_EQ(scheme->face_name, c.cut) << c.name;
  }
}

TEST(SchemeTest, SchemeFromBlockAndFile) {
  ScopedTempDir dir;
  const std::string path = dir.File("data.dsn");
  const std::string custom = "1,2,3,4,5,6,7,8,9,10,11,12\r\nArial,20";
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    bool loads;
  };
  // A packed empty text has stored length 0, which unpacking refuses. Cutting the 90-byte default
  // block to 60 bytes ends its stream early. A foreign file fails the magic check.
  const Case cases[] = {
      {"default", std::string(DefaultSchemeBlock()), true},
      {"custom", PackSchemeBlock(custom), true},
      {"missing file", std::nullopt, false},
      {"empty file", std::string(), false},
      {"packed empty text", PackSchemeBlock(""), false},
      {"damaged", std::string(DefaultSchemeBlock().substr(0, 60)), false},
      {"foreign", std::string("\x89PNG\r\n\x1A\n and more", 17), false},
  };
  for (const Case& c : cases) {
    // The file is deleted before each case, so a case with no contents leaves no file from the
    // case before.
    DeleteWholeFile(path);
    if (c.file) {
      ASSERT_TRUE(WriteWholeFile(path, *c.file));
    }
    for (CodePage code_page : kBoth) {
      EXPECT_EQ(SchemeFromBlock(ReadWholeFile(path), code_page).has_value(), c.loads) << c.name;
    }
  }
  WriteWholeFile(path, PackSchemeBlock(custom));
  const std::optional<ParsedScheme> scheme = SchemeFromBlock(ReadWholeFile(path), CodePage::kUtf8);
  ASSERT_TRUE(scheme.has_value());
  // Twelve fields fill every slot, so no slot stays unset.
  EXPECT_EQ(Colours(*scheme), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(scheme->face_name, "Arial");
  EXPECT_EQ(scheme->point_size, 20);
}

}  // namespace
}  // namespace quillon
