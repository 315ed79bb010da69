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
  EXPECT_FALSE(IsByteSetText(brace_trail, cp));
  EXPECT_TRUE(IsByteSetText(brace_trail, CodePage::kUtf8));  // what a byte-wise rule sees

  const std::vector<std::string> elements = SplitElements(Ansi(L"{亇1,５３,－1}"), cp);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0], Ansi(L"亇1"));  // the "}" inside 亇 is not a brace
  EXPECT_EQ(ParseDecimalElement(elements[1], cp), 53);
  EXPECT_EQ(ParseDecimalElement(elements[2], cp), -1);
  EXPECT_EQ(ByteSetTextToBytes(Ansi(L"｛你好,５３,２５５"), cp), std::string("\x00\x35\xFF", 3));
  EXPECT_EQ(HexTextToByteSetText(Ansi(L"E1　D8"), cp), "{225,216}");
}

}  // namespace
}  // namespace quillon
