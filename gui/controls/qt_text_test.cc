/*
 * Checks that Chinese text with ASCII punctuation round-trips through both code pages, and that
 * the double-byte page yields GBK bytes.
 */
#include "controls/qt_text.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(QtTextTest, RoundTripsInBothCodePages) {
  const QString text = QStringLiteral("汇编代码 >> 字节集｛53｝");
  EXPECT_EQ(ToQString(FromQString(text, CodePage::kUtf8), CodePage::kUtf8), text);
  const std::string gbk = FromQString(text, CodePage::kDoubleByte);
  EXPECT_EQ(gbk.substr(0, 2), "\xBB\xE3");  // 汇 in GBK
  EXPECT_EQ(ToQString(gbk, CodePage::kDoubleByte), text);
}

}  // namespace
}  // namespace quillon
