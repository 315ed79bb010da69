#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytes/byte_notation.h"
#include "text/codepage.h"

namespace quillon {
namespace {

// text in the system's ANSI code page, as Windows itself converts it.
std::string Ansi(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

TEST(SystemCodePageWin32Test, ChineseWindowsGivesTheDoubleByteRuleOnRealGbkBytes) {
  if (::GetACP() != 936) {
    // The test run under wine sets this, so that a wrong locale fails there.
    if (std::getenv("QUILLON_REQUIRE_CODE_PAGE_936") != nullptr)
      FAIL() << "code page " << ::GetACP();
    GTEST_SKIP() << "needs the Chinese system code page 936";
  }
  const CodePage cp = SystemCodePage();
  ASSERT_EQ(cp, CodePage::kDoubleByte);

  // 亄 is 81 7B and 亇 is 81 7D in GBK: their second bytes are "{" and "}".
  const std::string brace_trail = Ansi(L"亄53");
  ASSERT_EQ(brace_trail,
            "\x81\x7B"
            "53");
  EXPECT_FALSE(IsByteFieldByteSet(brace_trail, cp));
  EXPECT_TRUE(IsByteFieldByteSet(brace_trail, CodePage::kUtf8));  // what a byte-wise rule sees

  // The "}" inside 亇 is no brace, so the element is refused as it stands, named in
  // characters of the code page.
  const ByteFieldReading inside = ReadByteField(Ansi(L"{亇1,５３,－1}"), cp);
  EXPECT_EQ(inside.fault, ByteFieldFault::kBadElement);
  EXPECT_EQ(inside.place, 1u);
  EXPECT_EQ(inside.what, Ansi(L"亇1"));
  EXPECT_EQ(ParseDecimalElement(Ansi(L"５３"), cp), 53);
  EXPECT_EQ(ParseDecimalElement(Ansi(L"－1"), cp), -1);

  const ByteFieldReading set = ReadByteField(Ansi(L"｛５３,２５５，－1｝"), cp);
  ASSERT_TRUE(set.Ok());
  EXPECT_EQ(set.bytes, "\x35\xFF\xFF");
  const ByteFieldReading hex = ReadByteField(Ansi(L"E1　D8"), cp);
  ASSERT_TRUE(hex.Ok());
  EXPECT_EQ(hex.bytes, "\xE1\xD8");
  // A GBK character in hex text is one character, named whole at its place.
  const ByteFieldReading bad = ReadByteField(Ansi(L"E1 你D8"), cp);
  EXPECT_EQ(bad.fault, ByteFieldFault::kBadCharacter);
  EXPECT_EQ(bad.place, 4u);
  EXPECT_EQ(bad.what, Ansi(L"你"));
}

// The source nasm reads is written in the system's code page; a character it cannot hold
// is named by its place, never replaced by a look-alike or "?".
TEST(SystemCodePageWin32Test, SourcesAreWrittenInTheSystemCodePage) {
  if (::GetACP() != 936) GTEST_SKIP() << "needs the Chinese system code page 936";
  ASSERT_EQ(SystemCharset(), "CP936");
  const Encoded chinese = EncodeUtf8("mov eax,1 ; 栈帧\n", SystemCharset());
  ASSERT_TRUE(chinese.ok);
  EXPECT_EQ(chinese.bytes, "mov eax,1 ; " + Ansi(L"栈帧") + "\n");

  struct Case {
    std::string utf8;
    size_t bad_offset;
  };
  for (const Case& c : std::vector<Case>{
           {"nop ; \xC5\x91", 6},          // ő: its best-fit "o" in 936 is no ő
           {"ret ; \xF0\x9F\x98\x80", 6},  // an emoji
           {"db 1 ; \xFF", 7},             // not UTF-8
       }) {
    SCOPED_TRACE(c.utf8);
    const Encoded encoded = EncodeUtf8(c.utf8, SystemCharset());
    EXPECT_FALSE(encoded.ok);
    EXPECT_EQ(encoded.bad_offset, c.bad_offset);
    EXPECT_EQ(encoded.bytes, "");
  }
  // UTF-8 itself takes every character.
  EXPECT_TRUE(EncodeUtf8("ret ; \xF0\x9F\x98\x80", "UTF-8").ok);
}

}  // namespace
}  // namespace quillon
