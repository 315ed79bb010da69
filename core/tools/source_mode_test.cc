#include "tools/source_mode.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(SourceModeTest, ModeAndOriginBeforeTheFirstInstruction) {
  struct Case {
    std::string source;
    int bits;
    uint64_t origin;
    int switch_line;
    int switch_bits;
    int unread_org_line;
  };
  const Case cases[] = {
      {"nop", 32, 0, 0, 0, 0},
      {"", 32, 0, 0, 0, 0},
      {"bits 16\r\nmov ax,1", 16, 0, 0, 0, 0},
      {"BITS 64\nmov rax,1", 64, 0, 0, 0, 0},
      {"  [bits 64]  ; long mode\r\nret", 64, 0, 0, 0, 0},
      {"use16\nret", 16, 0, 0, 0, 0},
      {"[USE64]\nret", 64, 0, 0, 0, 0},
      {"org 0x100\nret", 32, 0x100, 0, 0, 0},
      {"[org 7c00h]\nbits 16\nret", 16, 0x7C00, 0, 0, 0},
      // Comments, labels, constants, other directives and preprocessor lines come first.
      {"; bits 16\n%define X 1\nsection .text\nN equ 5\nstart:\nbits 16\nret", 16, 0, 0, 0, 0},
      // A label with an instruction on its line ends the part.
      {"start: ret\nbits 16\nret", 32, 0, 2, 16, 0},
      // A later switch keeps the first mode and names its line; the same mode again is none.
      {"bits 16\nret\nbits 16\nnop\nbits 32\nint3\nbits 64", 16, 0, 5, 32, 0},
      {"nop\nbits 16\nnop", 32, 0, 2, 16, 0},
      {"db 1\nuse64", 32, 0, 2, 64, 0},
      // org counts wherever it stands: the output format has one origin for everything.
      {"nop\norg 256", 32, 256, 0, 0, 0},
      {"org 0x100+2\nret", 32, 0, 0, 0, 1},
      {"mov al, ';'\nbits 16", 32, 0, 2, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const SourceMode mode = ReadSourceMode(c.source);
    EXPECT_EQ(mode.bits, c.bits);
    EXPECT_EQ(mode.origin, c.origin);
    EXPECT_EQ(mode.switch_line, c.switch_line);
    EXPECT_EQ(mode.switch_bits, c.switch_bits);
    EXPECT_EQ(mode.unread_org_line, c.unread_org_line);
  }
}

TEST(SourceModeTest, NasmNumbers) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {
      {"256", true, 256},
      {"0x100", true, 256},
      {"0h100", true, 256},
      {"100h", true, 256},
      {"0c00h", true, 0xC00},
      {"$100", true, 256},
      {"0q400", true, 256},
      {"400o", true, 256},
      {"0b1_0000_0000", true, 256},
      {"100000000b", true, 256},
      {"0d256", true, 256},
      {"256d", true, 256},
      {"1bh", true, 0x1B},
      {"0FFFF_FFFFh", true, 0xFFFFFFFF},
      {"c00h", false, 0},
      {"", false, 0},
      {"0xg", false, 0},
      {"12a", false, 0},
      {"1+2", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint64_t value = 0;
    EXPECT_EQ(ReadNasmNumber(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace quillon
