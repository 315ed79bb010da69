// The byte field's commands on the real window: every field text a user may type or paste,
// through 进制互转 and 汇编代码 << 字节集 with the real ndisasm, in both code pages; undo
// after each command that changes the field; the status bar after every kind of command.

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commands/byte_field_commands.h"
#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/colour_palette.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/wait_for_job.h"
#include "window/main_window.h"
#include "window/program.h"

namespace quillon {
namespace {

// The program in a folder of its own (data.dsn is written to the current directory), with
// its temporary folder and the tools beside the test.
class ByteFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    m_old_cwd = buffer;
    ASSERT_EQ(::chdir(m_home.path().c_str()), 0);
  }
  void TearDown() override {
    if (::chdir(m_old_cwd.c_str()) != 0) std::abort();
  }

  void Start(CodePage code_page) {
    m_program = std::make_unique<Program>(code_page);
    m_program->StartUp(m_home.path());
    W().ShowCentred();
  }

  MainWindow& W() { return m_program->Window(); }
  QString Status() { return W().状态条1->Text(); }
  QString Field() { return W().编辑框1->Text(); }
  void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    WaitForJob(m_program->Job());
  }

  // The hex cells of every listing row, joined by spaces.
  QString ListedBytes() {
    QStringList cells;
    const ListView& listing = *W().超级列表框;
    for (int i = 0; i < listing.RowCount(); ++i) {
      const std::string_view cell = listing.Row(i).Cell(3);
      if (!cell.empty())
        cells << QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    return cells.join(' ');
  }

  void FillWithOldState() {
    W().代码编辑框->SetText("old text\r\n");
    W().超级列表框->ReplaceRows({ListingRow{{"1", "00000000", "1", "01", "old"}}});
  }

  ScopedTempDir m_home;
  std::string m_old_cwd;
  std::unique_ptr<Program> m_program;
};

struct FieldCase {
  const char* text;
  // Accepted: the bytes in hex, and what 进制互转 writes. Refused: bytes is null and
  // converted holds the status bar's message.
  const char* bytes;
  const char* converted;
};

constexpr FieldCase kFieldCases[] = {
    // The hint label's example as it stands, full-width braces and all.
    {"｛53,192,68,54,195｝", "35 C0 44 36 C3", "35 C0 44 36 C3"},
    {"{53,192,68,54,195}", "35 C0 44 36 C3", "35 C0 44 36 C3"},
    {"53,192", "35 C0", "35 C0"},
    // Full-width commas as a Chinese input method types them, with and without braces.
    {"{85，137，229，195}", "55 89 E5 C3", "55 89 E5 C3"},
    {"｛85，137，229，195｝", "55 89 E5 C3", "55 89 E5 C3"},
    {"{ 53 ,\n192 }\n", "35 C0", "35 C0"},
    {"{１,＋２,－１}", "01 02 FF", "01 02 FF"},
    {"{5,10,255}", "05 0A FF", "05 0A FF"},
    {"{0,0,1}", "00 00 01", "00 00 01"},
    {"{1,2,}", "01 02", "01 02"},
    {"{-128}", "80", "80"},
    {"{144}", "90", "90"},
    {"{}", "", ""},
    // Hex as it comes from a terminal: line breaks, CR LF, tabs, the full-width space.
    {"E1 D8 53 A8 C3", "E1 D8 53 A8 C3", "{225,216,83,168,195}"},
    {"E1 D8 53 A8 C3\n", "E1 D8 53 A8 C3", "{225,216,83,168,195}"},
    {"55 89 E5\r\nC3", "55 89 E5 C3", "{85,137,229,195}"},
    {"55\t89\tE5", "55 89 E5", "{85,137,229}"},
    {"E1D8 53", "E1 D8 53", "{225,216,83}"},
    {"e1d8　53", "E1 D8 53", "{225,216,83}"},
    {"B8 01 00 00 00 C3", "B8 01 00 00 00 C3", "{184,1,0,0,0,195}"},
    {"", "", "{}"},
    {" \n\t", "", "{}"},
    // Refused, naming the first thing that is wrong and its place.
    {"{-129}", nullptr, "第 1 个元素 \"-129\" 不是 -128～255 的十进制数"},
    {"{256}", nullptr, "第 1 个元素 \"256\" 不是 -128～255 的十进制数"},
    {"{256,300}", nullptr, "第 1 个元素 \"256\" 不是 -128～255 的十进制数"},
    {"{0x55,0x89}", nullptr, "第 1 个元素 \"0x55\" 不是 -128～255 的十进制数"},
    {"{1,2,0x55}", nullptr, "第 3 个元素 \"0x55\" 不是 -128～255 的十进制数"},
    {"[85,137]", nullptr, "第 1 个元素 \"[85\" 不是 -128～255 的十进制数"},
    {"{53 192}", nullptr, "第 1 个元素 \"53 192\" 不是 -128～255 的十进制数"},
    {"{1，- 2}", nullptr, "第 2 个元素 \"- 2\" 不是 -128～255 的十进制数"},
    {"{1,,2}", nullptr, "第 2 个元素为空"},
    {"{,1}", nullptr, "第 1 个元素为空"},
    {"0x55", nullptr, "第 2 个字符 \"x\" 不是十六进制数字"},
    {"0x55 0x89", nullptr, "第 2 个字符 \"x\" 不是十六进制数字"},
    {"\\x55\\x89", nullptr, "第 1 个字符 \"\\\" 不是十六进制数字"},
    {"hello world", nullptr, "第 1 个字符 \"h\" 不是十六进制数字"},
    {"E1 D8 G3", nullptr, "第 7 个字符 \"G\" 不是十六进制数字"},
    {"E1　D8 ５５", nullptr, "第 7 个字符 \"５\" 不是十六进制数字"},
    {"E1 D8 53 A8 C3；", nullptr, "第 15 个字符 \"；\" 不是十六进制数字"},
    {"55 A", nullptr, "第 2 组 \"A\" 的数字个数是奇数"},
    {"5 A FF", nullptr, "第 1 组 \"5\" 的数字个数是奇数"},
    {"B8 1 0 0 0 C3", nullptr, "第 2 组 \"1\" 的数字个数是奇数"},
    {"E1D 853", nullptr, "第 1 组 \"E1D\" 的数字个数是奇数"},
};

TEST_F(ByteFieldTest, FieldTextsThroughConvertAndDisassemble) {
  for (const CodePage code_page : {CodePage::kUtf8, CodePage::kDoubleByte}) {
    Start(code_page);
    for (const FieldCase& c : kFieldCases) {
      SCOPED_TRACE(std::string(c.text) +
                   (code_page == CodePage::kUtf8 ? " (UTF-8)" : " (double-byte)"));
      FillWithOldState();
      W().编辑框1->SetText(QString::fromUtf8(c.text));
      const QString text = Field();  // the field keeps a CR LF as a line break
      W().状态条1->ShowText("earlier message");
      Click(W().按钮9);
      EXPECT_EQ(Field(), text);
      if (c.bytes != nullptr) {
        EXPECT_EQ(Status(), QString());
        EXPECT_EQ(ListedBytes(), QString::fromUtf8(c.bytes));
      } else {
        EXPECT_EQ(Status(), QString::fromUtf8(c.converted));
        EXPECT_EQ(W().代码编辑框->Text(), "old text\r\n");
        EXPECT_EQ(ListedBytes(), "01");
      }

      W().状态条1->ShowText("earlier message");
      Click(W().按钮10);
      if (c.bytes != nullptr) {
        EXPECT_EQ(Field(), QString::fromUtf8(c.converted));
        EXPECT_EQ(Status(), QString());
        // Converting back gives the same bytes, written the canonical way.
        const QString once = Field();
        Click(W().按钮10);
        Click(W().按钮10);
        EXPECT_EQ(Field(), once);
        Click(W().按钮9);
        EXPECT_EQ(ListedBytes(), QString::fromUtf8(c.bytes));
      } else {
        EXPECT_EQ(Field(), text);
        EXPECT_EQ(Status(), QString::fromUtf8(c.converted));
      }
    }
  }
}

TEST_F(ByteFieldTest, LongAndInvisibleFaultsAreQuotedShortAndVisible) {
  Start(CodePage::kUtf8);
  const struct {
    QString text;
    QString message;
  } cases[] = {
      {"{1," + QString(100, 'x') + "}",
       "第 2 个元素 \"" + QString(24, 'x') + "…\" 不是 -128～255 的十进制数"},
      {"55 89" + QString(QChar(1)), "第 6 个字符 \"␁\" 不是十六进制数字"},
      {"{1,\x7f}", "第 2 个元素 \"␡\" 不是 -128～255 的十进制数"},
  };
  for (const auto& c : cases) {
    W().编辑框1->SetText(c.text);
    Click(W().按钮10);
    EXPECT_EQ(Status(), c.message);
    EXPECT_EQ(Field(), c.text);
  }
}

// Types text into the field with real key presses.
void Type(EditBox* field, const QString& text) {
  field->setFocus();
  QTest::keyClicks(field, text);
}

void Undo(EditBox* field) { QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); }

TEST_F(ByteFieldTest, EachCommandThatChangesTheFieldIsOneUndoStep) {
  Start(CodePage::kUtf8);
  EditBox* field = W().编辑框1;
  W().代码编辑框->SetText("nop\r\nret");
  const struct {
    const char* name;
    QPushButton* button;
    QString after;
  } commands[] = {
      {"assemble", W().按钮8, "{144,195}"},
      {"convert", W().按钮10, "01 02"},
      {"clear", W().按钮12, ""},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    field->SetText(QString());
    Type(field, "{1,2}");
    Click(c.button);
    EXPECT_EQ(Field(), c.after);
    EXPECT_EQ(Status(), QString());
    Undo(field);
    EXPECT_EQ(Field(), "{1,2}");
    // Typing keeps its own undo beneath.
    Undo(field);
    EXPECT_NE(Field(), "{1,2}");
    EXPECT_TRUE(QString("{1,2}").startsWith(Field()));
  }
  // Twice in a row: each command is a step of its own.
  field->SetText(QString());
  Type(field, "{1}");
  Click(W().按钮10);
  Click(W().按钮10);
  EXPECT_EQ(Field(), "{1}");
  Undo(field);
  EXPECT_EQ(Field(), "01");
  Undo(field);
  EXPECT_EQ(Field(), "{1}");
}

TEST(EditBoxTest, ReplacementsKeepABoundedUndoHistory) {
  EditBox field;
  field.SetUndoBudget(100);
  const QString forty(40, '1');
  field.SetText("first");
  field.ReplaceText(forty);     // 45 characters kept
  field.ReplaceText("second");  // 91
  field.ReplaceText("third");   // would pass 100: the older steps go first
  field.Undo();
  EXPECT_EQ(field.Text(), "second");
  field.Undo();
  EXPECT_EQ(field.Text(), "second");
  // Within the budget every step stays.
  field.SetUndoBudget(1000);
  field.SetText("first");
  field.ReplaceText(forty);
  field.ReplaceText("second");
  field.ReplaceText("third");
  field.Undo();
  field.Undo();
  field.Undo();
  EXPECT_EQ(field.Text(), "first");
}

// Runs action on the font dialog once it is open.
void WhenFontDialogOpens(std::function<void(QFontDialog*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(dialog);
    }
  });
  timer->start();
}

// Opens a picker's drop-down the way a user does and clicks its first preset.
void ConfirmFirstPreset(ColorPicker* picker) {
  QTest::mouseClick(picker, Qt::LeftButton);
  ColourPalette* palette = picker->OpenPalette();
  ASSERT_NE(palette, nullptr);
  QTest::mouseClick(palette, Qt::LeftButton, {}, palette->CellRect(0).center());
}

TEST_F(ByteFieldTest, ACompletingCommandReplacesAnEarlierMessage) {
  Start(CodePage::kUtf8);
  const struct {
    const char* name;
    std::function<void()> act;
  } commands[] = {
      {"assemble", [&] { Click(W().按钮8); }},
      {"disassemble", [&] { Click(W().按钮9); }},
      {"convert", [&] { Click(W().按钮10); }},
      {"copy", [&] { Click(W().按钮11); }},
      {"clear", [&] { Click(W().按钮12); }},
      {"save scheme", [&] { Click(W().按钮3); }},
      {"restore default scheme", [&] { Click(W().按钮4); }},
      {"revert scheme", [&] { Click(W().按钮5); }},
      {"picker", [&] { ConfirmFirstPreset(W().寄存器); }},
      {"other picker", [&] { ConfirmFirstPreset(W().行号背景); }},
      {"font chooser",
       [&] {
         WhenFontDialogOpens([](QFontDialog* dialog) { dialog->accept(); });
         Click(W().按钮1);
       }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    W().代码编辑框->SetText("nop");
    // A real refusal first, so that the message is one a command left.
    W().编辑框1->SetText("{256}");
    Click(W().按钮9);
    ASSERT_FALSE(Status().isEmpty());
    W().编辑框1->SetText("{144}");
    c.act();
    EXPECT_EQ(Status(), QString());
  }
  // A command that fails replaces the earlier message with its own.
  W().编辑框1->SetText("{256}");
  Click(W().按钮9);
  W().代码编辑框->SetText("mov eax,");
  Click(W().按钮8);
  EXPECT_TRUE(Status().startsWith("汇编失败（第 1 行）")) << Status().toStdString();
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

}  // namespace
}  // namespace quillon
