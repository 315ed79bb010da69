/*
 * Tests the byte notation functions on fixed cases and random inputs, running most of them under
 * both the double-byte code page and UTF-8. Cases are written once in UTF-8, and Local turns them
 * into the code page under test. The writers are checked by reading their text back through
 * ReadByteField. Fault cases check the fault kind, its place in characters, its text and the cut
 * flag. Random texts check that ReadByteField agrees with ReadByteFieldByCharacter in every field.
 */
#include "bytes/byte_notation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {
namespace {

// Each loop over this array runs a case once per code page, so every expectation must hold in
// both.
constexpr CodePage kBothCodePages[] = {CodePage::kDoubleByte, CodePage::kUtf8};

// The cases are written in UTF-8; this gives the same characters in the code page under
// test. Only the full-width forms the cases use are known.
std::string Local(std::string_view utf8, CodePage cp) {
  // UTF-8 cases pass through unchanged; only the double-byte page needs its own forms.
  if (cp == CodePage::kUtf8) return std::string(utf8);
  struct Mapping {
    std::string_view utf8;
    std::string_view gbk;
  };
  static const Mapping kMappings[] = {
      {"｛", "\xA3\xFB"}, {"｝", "\xA3\xFD"}, {"，", "\xA3\xAC"}, {"＋", "\xA3\xAB"},
      {"－", "\xA3\xAD"}, {"　", "\xA1\xA1"}, {"０", "\xA3\xB0"}, {"１", "\xA3\xB1"},
      {"２", "\xA3\xB2"}, {"３", "\xA3\xB3"}, {"４", "\xA3\xB4"}, {"５", "\xA3\xB5"},
      {"６", "\xA3\xB6"}, {"７", "\xA3\xB7"}, {"８", "\xA3\xB8"}, {"９", "\xA3\xB9"},
  };
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    // ASCII bytes are one character in both pages and are copied as they stand.
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      out.push_back(utf8[pos++]);
      continue;
    }
    bool known = false;
    for (const Mapping& m : kMappings) {
      // substr clamps at the end of the text, so a short tail simply fails to match any entry.
      if (utf8.substr(pos, m.utf8.size()) == m.utf8) {
        out.append(m.gbk);
        pos += m.utf8.size();
        known = true;
        break;
      }
    }
    // An unknown sequence fails the test and returns at once; pos would not advance, so carrying
    // on would loop forever.
    if (!known) {
      ADD_FAILURE() << "no GBK form in the test table for " << utf8;
      return out;
    }
  }
  return out;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  // Each int is narrowed to char, so 0xFF and 255 give the same byte.
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(ByteNotationTest, BytesToByteSetText) {
  EXPECT_EQ(BytesToByteSetText(""), "{}");
  EXPECT_EQ(BytesToByteSetText(Bytes({0x90})), "{144}");
  EXPECT_EQ(BytesToByteSetText(Bytes({0x00, 0xFF})), "{0,255}");
  // Each byte is written as its unsigned value: 0x35 is 53, 0xC0 is 192, 0xC3 is 195.
  EXPECT_EQ(BytesToByteSetText(Bytes({0x35, 0xC0, 0x44, 0x36, 0xC3})), "{53,192,68,54,195}");

  std::string all;
  // All 256 values in order, so reading the text back in either page shows that no value is lost
  // or taken for a mark.
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  const std::string text = BytesToByteSetText(all);
  EXPECT_EQ(text.substr(0, 12), "{0,1,2,3,4,5");
  EXPECT_EQ(text.substr(text.size() - 9), ",254,255}");
  for (CodePage cp : kBothCodePages) EXPECT_EQ(ReadByteField(text, cp).bytes, all);
}

// Megabytes of output pass through many buffer flushes and the large-buffer path.
TEST(ByteNotationTest, LargeTextsRoundTrip) {
  std::mt19937 random(7);
  // 3 << 20 is 3 MiB of random bytes.
  std::string bytes(3 << 20, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  const std::string text = BytesToByteSetText(bytes);
  ASSERT_EQ(text.front(), '{');
  ASSERT_EQ(text.back(), '}');
  EXPECT_EQ(ReadByteField(text, CodePage::kUtf8).bytes, bytes);

  const std::string hex = BytesToHexText(bytes);
  // Two digits and one space per byte, minus the last space: 3n - 1 characters.
  ASSERT_EQ(hex.size(), bytes.size() * 3 - 1);
  EXPECT_EQ(ReadByteField(hex, CodePage::kUtf8).bytes, bytes);
}

TEST(ByteNotationTest, HexPairToDecimal) {
  struct Case {
    std::string_view digits;
    std::string_view decimal;
  };
  // Traced through value = value * 16 + digit: "1G" is 1 * 16 - 2 = 14, "GG" is -2 * 16 - 2 = -34,
  // and "G1" is -2 * 16 + 1 = -31.
  const Case cases[] = {
      {"", "0"},     {"C", "12"},   {"ff", "255"}, {"FF", "255"},  {"55", "85"},
      {"E5", "229"}, {"00", "0"},   {"0A", "10"},  {"G", "-2"},    {"1G", "14"},
      {"GG", "-34"}, {"G1", "-31"}, {"g", "-2"},   {"\x81", "-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexPairToDecimal(c.digits), c.decimal) << c.digits;
}

TEST(ByteNotationTest, ParseDecimalElement) {
  struct Case {
    std::string_view element;
    int32_t value;
  };
  // "- 5" gives 0 because the sign must be followed directly by a digit. "2147483648" wraps to
  // INT32_MIN and "4294967295" to -1, both modulo 2^32. "｛53" gives 0 because a full-width brace
  // is neither white space nor a sign.
  const Case cases[] = {
      {" 53", 53},
      {"53abc", 53},
      {"5 3", 5},
      {"abc", 0},
      {"", 0},
      {"0x1F", 0},
      {"-1", -1},
      {"+7", 7},
      {"- 5", 0},
      {"--5", 0},
      {"\t\n\v\f\r 9", 9},
      {"007", 7},
      {"５３", 53},
      {"｛53", 0},
      {"－１２", -12},
      {"＋9", 9},
      {"　 ５", 5},
      {"5３", 53},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"4294967295", -1},
      {"4294967296", 0},
      {"-2147483648", INT32_MIN},
      {"99999999999", 1215752191},  // 99999999999 mod 2^32
  };
  for (const Case& c : cases) {
    for (CodePage cp : kBothCodePages) {
      EXPECT_EQ(ParseDecimalElement(Local(c.element, cp), cp), c.value)
          << c.element << " cp " << static_cast<int>(cp);
    }
  }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Expected bytes are written as hex text, so the writer under test also renders the results.
std::string Hex(std::string_view bytes) { return BytesToHexText(bytes); }

TEST(ByteFieldReadingTest, BytesToHexTextWritesTwoDigitsPerByte) {
  EXPECT_EQ(BytesToHexText(""), "");
  EXPECT_EQ(BytesToHexText(Bytes({5})), "05");
  EXPECT_EQ(BytesToHexText(Bytes({5, 10, 255, 0})), "05 0A FF 00");
}

TEST(ByteFieldReadingTest, AcceptedTextsAndTheirBytes) {
  struct Case {
    const char* text;
    const char* hex;  // the bytes
    bool byte_set;
  };
  // "{1,2}3}" reads as the elements "1" and "23", giving 01 17. In "{ -1 , +255 }", -1 stands for
  // its low byte FF. In the full-width case, -128 gives 80.
  const Case cases[] = {
      {"55 89 E5\r\nC3", "55 89 E5 C3", false},
      {"55\v89\f\tE5\r", "55 89 E5", false},
      {"　e1d8　", "E1 D8", false},
      {"{1,2}3}", "01 17", true},  // braces are ignored wherever they stand
      {"{ -1 ,\r\n +255 }", "FF FF", true},
      {"｛０，－１２８｝", "00 80", true},
      {"{0009}", "09", true},
      {"{1,2, \n}", "01 02", true},  // white space after the last separator adds nothing
      {"{ }", "", true},
      {",", nullptr, true},
  };
  for (const CodePage cp : kBothCodePages) {
    for (const Case& c : cases) {
      // The "," case is a fault, kEmptyElement, and is checked in the fault test instead.
      if (c.hex == nullptr) continue;
      const ByteFieldReading reading = ReadByteField(Local(c.text, cp), cp);
      EXPECT_TRUE(reading.Ok()) << c.text;
      EXPECT_EQ(reading.byte_set, c.byte_set) << c.text;
      EXPECT_EQ(Hex(reading.bytes), c.hex) << c.text;
    }
  }
}

TEST(ByteFieldReadingTest, FaultsNameTheirPlaceInCharacters) {
  struct Case {
    const char* text;
    ByteFieldFault fault;
    size_t place;
    const char* what;
    bool cut;
  };
  const Case cases[] = {
      {",", ByteFieldFault::kEmptyElement, 1, "", false},
      {"｛１，２，　x　｝", ByteFieldFault::kBadElement, 3, "x", false},
      {"{1，2,}5 3", ByteFieldFault::kBadElement, 3, "5 3", false},
      {"{1,2,+}", ByteFieldFault::kBadElement, 3, "+", false},
      {"{1,2,-}", ByteFieldFault::kBadElement, 3, "-", false},
      {"{1,999999999999}", ByteFieldFault::kBadElement, 2, "999999999999", false},
      {"{１２３４５６７８９０１２３４５６７８９０１２３４５６７８９０}",
       ByteFieldFault::kBadElement, 1, "１２３４５６７８９０１２３４５６７８９０１２３４", true},
      {"E1　D8　x", ByteFieldFault::kBadCharacter, 7, "x", false},
      {"E1　D8　５５", ByteFieldFault::kBadCharacter, 7, "５", false},
      {"E1　D8　ABC", ByteFieldFault::kOddGroup, 3, "ABC", false},
      {"E1\r\nD8 A", ByteFieldFault::kOddGroup, 3, "A", false},
      // An odd group is named where it ends, a character where it stands.
      {"A G", ByteFieldFault::kOddGroup, 1, "A", false},
      {"AG", ByteFieldFault::kBadCharacter, 2, "G", false},
  };
  for (const CodePage cp : kBothCodePages) {
    for (const Case& c : cases) {
      const ByteFieldReading reading = ReadByteField(Local(c.text, cp), cp);
      EXPECT_EQ(reading.fault, c.fault) << c.text;
      EXPECT_EQ(reading.place, c.place) << c.text;
      EXPECT_EQ(reading.what, Local(c.what, cp)) << c.text;
      EXPECT_EQ(reading.cut, c.cut) << c.text;
      // A refused text must leave no partial bytes behind.
      EXPECT_TRUE(reading.bytes.empty()) << c.text;
    }
  }
}

// Every field is compared, so fault reports must agree as well as bytes.
void ExpectSameReading(const ByteFieldReading& a, const ByteFieldReading& b,
                       std::string_view text) {
  EXPECT_EQ(a.byte_set, b.byte_set) << text;
  EXPECT_EQ(a.bytes, b.bytes) << text;
  EXPECT_EQ(a.fault, b.fault) << text;
  EXPECT_EQ(a.place, b.place) << text;
  EXPECT_EQ(a.what, b.what) << text;
  EXPECT_EQ(a.cut, b.cut) << text;
}

// Long texts built from the pieces users type, valid and not, so that the 64-byte blocks
// meet every kind of boundary: the block reading must match the character reading.
TEST(ByteFieldReadingTest, BlockReadingAgreesWithCharacterReading) {
  const std::string_view set_pieces[] = {"53,",   "192,", "7,", "255,", "0,",   "-1,", "1000,",
                                         "0009,", ",",    "{",  "}",    " ",    "\n",  "x",
                                         "，",    "｛",   "５", "　",   "256,", "12"};
  const std::string_view hex_pieces[] = {"E1 ", "d8", "53A8 ", "C3\n", "\t", "0",
                                         " ",   "　", "A",     "g",    "FF", "0102030405060708"};
  std::mt19937 random(7);
  // Even rounds build byte-set texts and odd rounds hex texts, each with 0 to 119 pieces.
  for (int round = 0; round < 3000; ++round) {
    const bool byte_set = round % 2 == 0;
    // Mostly plain pieces, now and then a rarer one, so that long valid runs occur.
    const size_t count = random() % 120;
    std::string utf8 = byte_set ? "{" : "";
    for (size_t i = 0; i < count; ++i) {
      const bool rare = random() % 40 == 0;
      if (byte_set) {
        // The first five set pieces and the first four hex pieces are all valid, so one rare piece
        // in 40 keeps long valid runs between faults.
        utf8 += set_pieces[rare ? random() % std::size(set_pieces) : random() % 5];
      } else {
        utf8 += hex_pieces[rare ? random() % std::size(hex_pieces) : random() % 4];
      }
    }
    for (const CodePage cp : kBothCodePages) {
      const std::string text = Local(utf8, cp);
      // The UTF-8 form is printed on failure because it stays readable in both pages.
      ExpectSameReading(ReadByteField(text, cp), ReadByteFieldByCharacter(text, cp), utf8);
    }
  }
}

// For random bytes: byte set -> hex -> byte set and hex -> byte set -> hex are exact.
TEST(ByteFieldReadingTest, ConversionsRoundTripForRandomBytes) {
  std::mt19937 random(11);
  std::vector<size_t> sizes;
  for (size_t size = 0; size < 300; ++size) sizes.push_back(size);
  // Sizes 0 through 299 cover every short length, including empty input; 1 MiB adds a large text.
  sizes.push_back(size_t{1} << 20);
  for (const size_t size : sizes) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    const std::string byte_set = BytesToByteSetText(bytes);
    const std::string hex = BytesToHexText(bytes);
    for (const CodePage cp : kBothCodePages) {
      const ByteFieldReading from_set = ReadByteField(byte_set, cp);
      ASSERT_TRUE(from_set.Ok() && from_set.byte_set) << size;
      ASSERT_EQ(from_set.bytes, bytes) << size;
      const ByteFieldReading from_hex = ReadByteField(hex, cp);
      ASSERT_TRUE(from_hex.Ok() && !from_hex.byte_set) << size;
      ASSERT_EQ(from_hex.bytes, bytes) << size;
      // Reading one notation and writing the other must give exactly the text written directly
      // from the bytes.
      ASSERT_EQ(BytesToHexText(from_set.bytes), hex);
      ASSERT_EQ(BytesToByteSetText(from_hex.bytes), byte_set);
    }
  }
}

}  // namespace
}  // namespace quillon
