// The round-trip check in the real window, started as the program starts it, with the real
// nasm and ndisasm: the marks after each disassembly, and the check stopped by the next
// command and by closing the window.

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTest>

#include <random>
#include <string>
#include <vector>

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

// Random code in hex: enough rows that the check is still running when the test acts.
QString RandomHex(size_t size) {
  std::mt19937 random(15);
  QString hex;
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) hex += QLatin1Char(' ');
    hex += QStringLiteral("%1").arg(random() & 0xFF, 2, 16, QLatin1Char('0'));
  }
  return hex;
}

class RoundTripInWindowTest : public testing::Test {
 protected:
  RoundTripInWindowTest() : m_program(CodePage::kUtf8) {
    m_program.StartUp(m_temp.path());
    m_window.ShowCentred();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  }

  // Runs a command and waits for its listing, then for the check of that listing.
  void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    WaitForJob(m_program.Job());
    WaitForJob(m_program.Check());
  }

  void Disassemble(const QString& field) {
    m_window.编辑框1->SetText(field);
    Click(m_window.按钮9);
  }

  // The rows marked in the listing, each checked against the editor's marker on its line.
  std::vector<int> MarkedRows() const {
    const QAbstractItemModel* model = m_window.超级列表框->model();
    std::vector<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
      const bool marked = model->data(model->index(row, 1), Qt::BackgroundRole).isValid();
      EXPECT_EQ(m_window.代码编辑框->LineMarked(row), marked) << "row " << row;
      if (marked) rows.push_back(row);
    }
    return rows;
  }

  QString Tooltip(int row) const {
    const QAbstractItemModel* model = m_window.超级列表框->model();
    return model->data(model->index(row, 4), Qt::ToolTipRole).toString();
  }

  ScopedTempDir m_temp;
  Program m_program;
  MainWindow& m_window = m_program.Window();
};

TEST_F(RoundTripInWindowTest, EachDisassemblyMarksTheRowsThatDoNotComeBack) {
  struct Case {
    const char* name;
    const char* field;
    int rows;
    std::vector<int> marked;
    const char* first_tooltip;  // of the first marked row
  };
  const Case kCases[] = {
      {"ordinary code", "55 89 E5 83 EC 10 8B 45 08 01 D8 C9 C3", 7, {}, ""},
      {"03 C3", "03 C3", 1, {0}, "重新汇编后字节为：01 D8"},
      // A numeric target keeps a near jump near; a short conditional jump comes back near.
      {"short jump", "E9 00 00 00 00 74 05 EB FE", 3, {1}, "重新汇编后字节为：0F 84 01 00 00 00"},
      // The undefined 0F 04 is listed as "db 0x0f", which gives its byte back.
      {"undefined opcode", "0F 04 90 90", 3, {}, ""},
      {"redundant prefix", "66 66 90 26 90", 2, {0}, "重新汇编后字节为：66 90"},
      {"rejected", "C4 C2 B1 AD 07 90", 2, {0}, "nasm 无法汇编此行：invalid operands"},
      // Each row is judged at its own address: the longer first row moves nothing.
      {"differing row, then matching ones",
       "74 00 EB FE E2 FC E8 F7 FF FF FF 90 03 C3 90 C3",
       8,
       {0, 5},
       "重新汇编后字节为：0F 84 FC FF FF FF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Disassemble(QString::fromLatin1(c.field));
    ASSERT_EQ(m_window.超级列表框->RowCount(), c.rows);
    EXPECT_EQ(MarkedRows(), c.marked);
    if (c.marked.empty()) {
      EXPECT_EQ(m_window.状态条1->Text(), QString());
    } else {
      EXPECT_EQ(m_window.状态条1->Text(),
                QStringLiteral("%1 行重新汇编后字节不同").arg(c.marked.size()));
      EXPECT_TRUE(Tooltip(c.marked[0]).startsWith(QString::fromUtf8(c.first_tooltip)))
          << Tooltip(c.marked[0]).toStdString();
    }
  }
}

// The disassembly that follows an assembly is checked in the source's mode, and the count
// joins the assembler's warnings.
TEST_F(RoundTripInWindowTest, AnAssemblyIsCheckedInTheSourcesMode) {
  m_window.代码编辑框->SetText("bits 16\r\ndb 0x03, 0xC3\r\nnop\r\nmov al, 300");
  Click(m_window.按钮8);
  ASSERT_EQ(m_window.超级列表框->RowCount(), 3);
  EXPECT_EQ(m_window.超级列表框->Row(0).Cell(4), "add ax,bx");
  EXPECT_EQ(MarkedRows(), std::vector<int>{0});
  EXPECT_EQ(Tooltip(0), QStringLiteral("重新汇编后字节为：01 D8"));
  const QString status = m_window.状态条1->Text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("汇编警告 1 条"))) << status.toStdString();
  EXPECT_TRUE(status.endsWith(QStringLiteral("；1 行重新汇编后字节不同"))) << status.toStdString();
}

// The check runs beside the window: the listing is shown and the buttons work while it
// runs, and the next command stops it at once, its nasm runs with it.
TEST_F(RoundTripInWindowTest, TheNextCommandCancelsTheCheck) {
  m_window.编辑框1->SetText(RandomHex(256 << 10));
  QTest::mouseClick(m_window.按钮9, Qt::LeftButton);
  WaitForJob(m_program.Job());
  ASSERT_GT(m_window.超级列表框->RowCount(), 50'000);
  ASSERT_TRUE(m_program.Check().Running());
  EXPECT_TRUE(m_window.按钮8->isEnabled());
  EXPECT_TRUE(m_window.按钮9->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!ChildProcesses().empty(), 10'000);
  const std::vector<pid_t> check_runs = ChildProcesses();

  m_window.编辑框1->SetText(QStringLiteral("03 C3 90"));
  QTest::mouseClick(m_window.按钮9, Qt::LeftButton);
  // Stopped before the new command's tools start.
  for (pid_t pid : check_runs) EXPECT_TRUE(ProcessGone(pid)) << pid;
  WaitForJob(m_program.Job());
  WaitForJob(m_program.Check());
  ASSERT_EQ(m_window.超级列表框->RowCount(), 2);
  EXPECT_EQ(MarkedRows(), std::vector<int>{0});
  EXPECT_EQ(m_window.状态条1->Text(), QStringLiteral("1 行重新汇编后字节不同"));
  EXPECT_EQ(DirectoryEntries(m_program.State().temp.directory), std::vector<std::string>());

  // Closing the window stops it too, and leaves no marks and no files.
  m_window.编辑框1->SetText(RandomHex(256 << 10));
  QTest::mouseClick(m_window.按钮9, Qt::LeftButton);
  WaitForJob(m_program.Job());
  ASSERT_TRUE(m_program.Check().Running());
  m_window.close();
  EXPECT_FALSE(m_program.Check().Running());
  EXPECT_EQ(ChildProcesses(), std::vector<pid_t>());
  EXPECT_EQ(DirectoryEntries(m_program.State().temp.directory), std::vector<std::string>());
  EXPECT_EQ(MarkedRows(), std::vector<int>());
}

}  // namespace
}  // namespace quillon
