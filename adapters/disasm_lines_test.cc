#include "adapters/disasm_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillon {
namespace {

// ndisasm's lines for "mov dword [eax+0x100],1" (10 bytes), "nop", and a 15-byte
// instruction, as it writes them.
constexpr std::string_view kNdisasmOutput =
    "00000000  C780000100000100  mov dword [eax+0x100],0x1\n"
    "         -0000\n"
    "0000000A  90                nop\n"
    "0000000B  F3F064C784987856  xrelease lock mov dword [fs:eax+ebx*4+0x12345678],0x11223344\n"
    "         -341244332211\n";
constexpr std::string_view kJoined =
    "00000000  C7800001000001000000  mov dword [eax+0x100],0x1\r\n"
    "0000000A  90                nop\r\n"
    "0000000B  F3F064C784987856341244332211  xrelease lock mov dword "
    "[fs:eax+ebx*4+0x12345678],0x11223344\r\n";

TEST(DisasmLinesTest, JoinsContinuationLinesAndEndsEveryLineWithCrLf) {
  struct Case {
    const char* name;
    std::string_view output;
    std::string_view joined;
  };
  const Case cases[] = {
      {"ndisasm's output", kNdisasmOutput, kJoined},
      {"empty", "", ""},
      {"a line end already CRLF stays", "00000000  90  nop\r\n00000001  C3  ret\n",
       "00000000  90  nop\r\n00000001  C3  ret\r\n"},
      {"a last line without its end gets none", "00000000  90  nop", "00000000  90  nop"},
      {"a last continuation without its end",
       "00000000  C780000100000100  mov dword [eax+0x100],0x1\n         -0000",
       "00000000  C7800001000001000000  mov dword [eax+0x100],0x1"},
      {"several continuation lines",
       "00000000  0102030405060708  x\n         -0910111213141516\n"
       "         -17\n",
       "00000000  0102030405060708091011121314151617  x\r\n"},
      {"a continuation with CRLF", "00000000  0102030405060708  x\r\n         -09\r\n",
       "00000000  010203040506070809  x\r\n"},
      {"a continuation with nothing before it stays a line", "         -0000\n",
       "         -0000\r\n"},
      {"nine spaces without the dash are a line of their own", "00000000  90  nop\n         0000\n",
       "00000000  90  nop\r\n         0000\r\n"},
      {"a line without a field gap takes the digits at its end", "xyz\n         -0A\n",
       "xyz0A\r\n"},
      {"ndisasm's skip notice", "00000000  skipping 0x10 bytes\n00000010  90  nop\n",
       "00000000  skipping 0x10 bytes\r\n00000010  90  nop\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinDisasmLines(c.output), c.joined);
  }
}

// The pipe hands the output over in pieces that may end anywhere, also inside the marker of
// a continuation line or between a "\r" and its "\n"; the result is the same as for the
// whole output.
TEST(DisasmLinesTest, PiecesCutAnywhereGiveTheWholeResult) {
  const std::string output = std::string(kNdisasmOutput) +
                             "0000001A  0102030405060708  x\r\n         -09\r\n"
                             "00000023  90  nop\r\n0000001A  C3  ret";
  const std::string whole = JoinDisasmLines(output);
  for (size_t first = 0; first <= output.size(); ++first) {
    for (size_t second = first; second <= output.size(); second += 7) {
      DisasmLineJoiner joiner;
      std::string joined;
      joiner.Add(std::string_view(output).substr(0, first), &joined);
      joiner.Add(std::string_view(output).substr(first, second - first), &joined);
      joiner.Add(std::string_view(output).substr(second), &joined);
      joiner.Finish(&joined);
      ASSERT_EQ(joined, whole) << "cut at " << first << " and " << second;
    }
  }
}

// A line is given out as soon as the next line's start shows that no continuation follows.
TEST(DisasmLinesTest, AWholeLineIsGivenOutOnceTheNextOneStarts) {
  DisasmLineJoiner joiner;
  std::string out;
  joiner.Add("00000000  90                nop\n", &out);
  EXPECT_EQ(out, "");
  joiner.Add("         ", &out);
  EXPECT_EQ(out, "");
  joiner.Add(" -", &out);  // ten spaces: not a continuation
  EXPECT_EQ(out, "00000000  90                nop\r\n");
  joiner.Finish(&out);
  EXPECT_EQ(out, "00000000  90                nop\r\n          -");
}

}  // namespace
}  // namespace quillon
