// Assemble in the real window, started as the program starts it: where the focus, the
// caret and the view go after an error and after a fill.

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include <Qsci/qsciscintillabase.h>
#include <gtest/gtest.h>

#include "commands/tool_job.h"
#include "controls/code_style_edit.h"
#include "controls/edit_box.h"
#include "controls/list_view.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "testsupport/process_gone.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/wait_for_job.h"
#include "window/main_window.h"
#include "window/program.h"

namespace quillon {
namespace {

// Keeps nasm busy far longer than any test waits.
constexpr char kSlowSource[] =
    "%assign i 0\r\n%rep 1000000\r\n%rep 1000\r\n%assign i i+1\r\n%endrep\r\n%endrep\r\nnop";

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
  void ClickAssemble() {
    QTest::mouseClick(m_window.按钮8, Qt::LeftButton);
    WaitForJob(m_program.Job());
  }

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

// A run stopped by Esc or by closing the window: at once, the tools gone, the temporary
// files gone, and the window as it was before the click.
TEST_F(AssembleInWindowTest, ACancelledRunChangesNothing) {
  for (const bool by_escape : {true, false}) {
    SCOPED_TRACE(by_escape ? "Esc" : "close");
    m_window.ShowCentred();
    m_window.代码编辑框->SetText(kSlowSource);
    m_window.编辑框1->SetText(QStringLiteral("{1,2}"));
    m_window.超级列表框->ReplaceRows({ListingRow{{"1", "00000000", "1", "01", "old"}}});
    m_window.状态条1->ShowText(QStringLiteral("earlier message"));
    QTest::mouseClick(m_window.按钮8, Qt::LeftButton);
    ASSERT_TRUE(m_program.Job().Running());
    EXPECT_FALSE(m_window.按钮9->isEnabled());
    EXPECT_FALSE(m_window.按钮3->isEnabled());
    // After half a second the status bar says what runs and how to stop it.
    QTRY_COMPARE_WITH_TIMEOUT(m_window.状态条1->Text(), QStringLiteral("正在汇编…（Esc 取消）"),
                              5000);
    ASSERT_FALSE(ChildProcesses().empty());
    if (by_escape) {
      QTest::keyClick(m_window.代码编辑框, Qt::Key_Escape);
    } else {
      m_window.close();
    }
    EXPECT_FALSE(m_program.Job().Running());
    EXPECT_EQ(ChildProcesses(), std::vector<pid_t>());
    EXPECT_EQ(DirectoryEntries(m_program.State().temp.directory), std::vector<std::string>());
    EXPECT_EQ(m_window.代码编辑框->Text(), kSlowSource);
    EXPECT_EQ(m_window.编辑框1->Text(), QStringLiteral("{1,2}"));
    ASSERT_EQ(m_window.超级列表框->RowCount(), 1);
    EXPECT_EQ(m_window.超级列表框->Row(0).Cell(4), "old");
    EXPECT_EQ(m_window.状态条1->Text(), QStringLiteral("earlier message"));
    EXPECT_TRUE(m_window.按钮8->isEnabled());
    EXPECT_TRUE(m_window.按钮9->isEnabled());
  }
}

// Clicks and keys on the command buttons during a run start nothing, neither then nor
// after it.
TEST_F(AssembleInWindowTest, ClicksDuringARunStartNothingMore) {
  m_window.代码编辑框->SetText(kSlowSource);
  m_window.编辑框1->SetText(QStringLiteral("90"));
  QSignalSpy started(&m_program.Job(), &ToolJob::started);
  QTest::mouseClick(m_window.按钮8, Qt::LeftButton);
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(m_window.按钮8, Qt::LeftButton);
    QTest::mouseClick(m_window.按钮9, Qt::LeftButton);
    QTest::qWait(20);
  }
  // The editor can still be read and moved in.
  QTest::keyClick(m_window.代码编辑框, Qt::Key_End);
  QTest::keyClick(m_window.代码编辑框, Qt::Key_Escape);
  ASSERT_FALSE(m_program.Job().Running());
  QTest::qWait(200);
  EXPECT_EQ(started.count(), 1);
  EXPECT_FALSE(m_program.Job().Running());
  // Once it has ended, a click runs the command again.
  QTest::mouseClick(m_window.按钮9, Qt::LeftButton);
  WaitForJob(m_program.Job());
  EXPECT_EQ(started.count(), 2);
  EXPECT_EQ(m_window.代码编辑框->Text(), "nop\r\n");
}

}  // namespace
}  // namespace quillon
