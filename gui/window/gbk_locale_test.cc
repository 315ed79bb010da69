// The program on a GBK system (run in the locale zh_CN.GBK): what the user types keeps its
// characters, and the source reaches nasm in the system code page.

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/status_bar.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/wait_for_job.h"
#include "text/codepage.h"
#include "window/main_window.h"
#include "window/program.h"

namespace quillon {
namespace {

class GbkLocaleTest : public testing::Test {
 protected:
  GbkLocaleTest() : m_program(SystemCodePage()) { m_program.StartUp(m_temp.path()); }

  void SetUp() override {
    ASSERT_EQ(SystemCodePage(), CodePage::kDoubleByte) << "run in the locale zh_CN.GBK";
    ASSERT_EQ(SystemCharset(), "GBK");
  }

  CodeStyleEdit* Editor() { return m_program.Window().代码编辑框; }
  void ClickAssemble() {
    QTest::mouseClick(m_program.Window().按钮8, Qt::LeftButton);
    WaitForJob(m_program.Job());
  }

  ScopedTempDir m_temp;
  Program m_program;
};

TEST_F(GbkLocaleTest, TypedChineseIsKept) {
  EXPECT_EQ(Editor()->SendScintilla(QsciScintillaBase::SCI_GETCODEPAGE),
            QsciScintillaBase::SC_CP_UTF8);
  Editor()->SetText("nop ");
  Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("中文 ; 注释"));
  QApplication::sendEvent(Editor(), &commit);
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("中a"));
  QApplication::sendEvent(Editor(), &press);
  EXPECT_EQ(Editor()->Text(), "nop 中文 ; 注释中a");
  // What undo brings back is the same text, not "?".
  Editor()->SendScintilla(QsciScintillaBase::SCI_UNDO);
  EXPECT_EQ(Editor()->Text(), "nop 中文 ; 注释");
}

TEST_F(GbkLocaleTest, TheSourceReachesTheAssemblerInGbk) {
  Editor()->SetText("mov eax, 1 ; 中文注释\r\ndb '中'");
  ClickAssemble();
  EXPECT_EQ(m_program.Window().状态条1->Text(), QString());
  // "中" is D6 D0 in GBK (E4 B8 AD in UTF-8).
  EXPECT_EQ(m_program.Window().编辑框1->Text(), QStringLiteral("{184,1,0,0,0,214,208}"));
}

TEST_F(GbkLocaleTest, ACharacterGbkCannotHoldIsReported) {
  const std::string source = "nop\r\ndb '中😀'\r\nret";
  Editor()->SetText(source);
  m_program.Window().编辑框1->SetText(QStringLiteral("{1,2}"));
  ClickAssemble();
  EXPECT_EQ(m_program.Window().状态条1->Text(),
            QStringLiteral("汇编失败（第 2 行）：字符“😀”无法用系统代码页表示"));
  EXPECT_EQ(Editor()->Text(), source);
  EXPECT_EQ(m_program.Window().编辑框1->Text(), QStringLiteral("{1,2}"));
  // The caret stands on the character.
  EXPECT_EQ(Editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            static_cast<long>(source.find("😀")));
}

}  // namespace
}  // namespace quillon
