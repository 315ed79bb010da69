#include "app/byte_field_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "app/edit_box.h"

namespace quillon {
namespace {

struct ConvertCase {
  const char* before;
  const char* after;
  const char* again;
};

TEST(ByteFieldCommandsTest, ConvertBaseBothWays) {
  const ConvertCase cases[] = {
      {"", "{}", ""},
      {"{53,192,68,54,195}", "35 C0 44 36 C3", "{53,192,68,54,195}"},
      {"{144}", "90", "{144}"},
      {"E1 D8 53 A8 C3", "{225,216,83,168,195}", "E1 D8 53 A8 C3"},
      // Single-digit groups are paired across the space on the way back.
      {"{5,10,255}", "5 A FF", "{90,255}"},
      {"12,34", "C 22", "{194,2}"},
      // The hint label's example typed with its full-width braces: the first element
      // "｛53" has no leading digit and reads as 0.
      {"｛53,192,68,54,195｝", "0 C0 44 36 C3", "{12,4,67,108,3}"},
  };
  for (const CodePage code_page : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    for (const ConvertCase& c : cases) {
      EditBox field;
      field.SetText(QString::fromUtf8(c.before));
      ConvertBase(field, code_page);
      EXPECT_EQ(field.Text(), QString::fromUtf8(c.after)) << c.before;
      ConvertBase(field, code_page);
      EXPECT_EQ(field.Text(), QString::fromUtf8(c.again)) << c.before;
    }
  }
}

TEST(ByteFieldCommandsTest, CopyPutsExactlyTheFieldsTextOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  EditBox field;
  for (const char* text : {"{53,192,68,54,195}", "E1 D8\n53 A8", "｛53,192｝ 字节", ""}) {
    clipboard->setText("what was there before");
    field.SetText(QString::fromUtf8(text));
    CopyBytesText(field);
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(text));
  }
  // Copying leaves the field as it was.
  field.SetText("{1}");
  CopyBytesText(field);
  EXPECT_EQ(field.Text(), "{1}");
}

TEST(ByteFieldCommandsTest, ClearEmptiesTheField) {
  EditBox field;
  field.SetText("{1,2,3}\nE1 D8");
  ClearBytesText(field);
  EXPECT_EQ(field.Text(), "");
  ClearBytesText(field);
  EXPECT_EQ(field.Text(), "");
}

}  // namespace
}  // namespace quillon
