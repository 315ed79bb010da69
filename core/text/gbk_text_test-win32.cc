#include "text/gbk_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(GbkTextWin32Test, ConvertsThroughTheSystemTables) {
  EXPECT_EQ(GbkToUtf8("\xC4\xE3\xBA\xC3 ok"), "\xE4\xBD\xA0\xE5\xA5\xBD ok");  // 你好
  EXPECT_EQ(GbkToUtf8("\x81\x7B"), "\xE4\xBA\x84");                            // 亄
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(GbkToUtf8("\xC4"), std::nullopt);  // a lead byte with nothing after it
}

}  // namespace
}  // namespace quillon
