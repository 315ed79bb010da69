// Assemble in the real window, started as the program starts it: where the focus, the
// caret and the view go after an error and after a fill.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>

#include <Qsci/qsciscintillabase.h>
#include <gtest/gtest.h>

#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/status_bar.h"
#include "testsupport/scoped_temp_dir.h"
#include "window/main_window.h"
#include "window/program.h"

namespace quillon {
namespace {

// The commands in the real window, started as the program starts it.
class AssembleInWindowTest : public testing::Test {
 protected:
  AssembleInWindowTest() : m_program(CodePage::kUtf8) {
    m_program.StartUp(m_temp.path());
    m_window.ShowCentred();
    m_window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
  }

  long Send(unsigned int message, unsigned long w = 0) {
    return m_window.代码编辑框->SendScintilla(message, w);
  }
  void ClickAssemble() { QTest::mouseClick(m_window.按钮8, Qt::LeftButton); }

  ScopedTempDir m_temp;
  Program m_program;
  MainWindow& m_window = m_program.Window();
};

TEST_F(AssembleInWindowTest, AnErrorPutsTheFocusAndTheCaretOnItsLine) {
  m_window.编辑框1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), m_window.编辑框1);
  m_window.代码编辑框->SetText("nop\r\nmov eax,\r\nret");
  ClickAssemble();
  EXPECT_EQ(m_window.状态条1->Text(),
            QStringLiteral("汇编失败（第 2 行）：invalid combination of opcode and operands"));
  EXPECT_EQ(QApplication::focusWidget(), m_window.代码编辑框);
  EXPECT_EQ(Send(QsciScintillaBase::SCI_LINEFROMPOSITION,
                 static_cast<unsigned long>(Send(QsciScintillaBase::SCI_GETCURRENTPOS))),
            1);
  // What is typed now goes into the editor, on that line.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), " 1");
  EXPECT_EQ(m_window.代码编辑框->Text(), "nop\r\nmov eax, 1\r\nret");
}

TEST_F(AssembleInWindowTest, AFillShowsLineOneFromItsFirstColumn) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += "nop\r\n";
  source += "nop ; " + std::string(3000, 'x');
  m_window.代码编辑框->SetText(source);
  Send(QsciScintillaBase::SCI_DOCUMENTEND);
  ASSERT_GT(Send(QsciScintillaBase::SCI_GETXOFFSET), 0);
  ASSERT_GT(Send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
  ClickAssemble();
  ASSERT_EQ(m_window.状态条1->Text(), QString());
  ASSERT_EQ(Send(QsciScintillaBase::SCI_GETLINECOUNT), 302);
  EXPECT_EQ(Send(QsciScintillaBase::SCI_GETXOFFSET), 0);
  EXPECT_EQ(Send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(Send(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
}

}  // namespace
}  // namespace quillon
