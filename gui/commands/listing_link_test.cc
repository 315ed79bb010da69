// The listing and the editor moving together, and the listing's copy, on real widgets.
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/listing_link.h"
#include "controls/code_style_edit.h"
#include "controls/list_view.h"

namespace quillon {
namespace {

// Enough rows that neither the editor nor the listing can show them all at once, so that scrolling
// to the far end can be checked.
constexpr int kRows = 300;

// An editor and a listing side by side in a shown window. Both are filled so that row i and editor
// line i hold the same instruction, and then they are linked.
class ListingLinkTest : public testing::Test {
 protected:
  ListingLinkTest() : m_editor(new CodeStyleEdit), m_listing(new ListView(CodePage::kUtf8)) {
    auto* layout = new QHBoxLayout(&m_window);
    layout->addWidget(m_editor);
    layout->addWidget(m_listing);
    m_window.resize(1200, 400);
    std::vector<ListingRow> rows;
    std::string text;
    for (int i = 0; i < kRows; ++i) {
      // The first column counts from 1, while rows and editor lines count from 0, so row 2 shows
      // "3".
      const std::string n = std::to_string(i + 1);
      // Row i's address is "0000" followed by 1000+i. For example, row 2 gets 00001002, which is
      // what the copy test expects.
      const std::string address = "0000" + std::to_string(1000 + i);
      const std::string instruction = "mov eax," + n;
      rows.push_back({{n, address, "184 " + n, "B8 " + n, instruction}});
      // Every instruction ends with CRLF, so the text ends with an empty line kRows that has no
      // row in the listing.
      text += instruction + "\r\n";
    }
    m_listing->ReplaceRows(std::move(rows));
    m_editor->SetText(text);
    // The link is made only after both fills, so the fills themselves reach no link handler.
    LinkListingAndEditor(m_listing, m_editor);
    m_window.show();
    // Clicks land by position on screen, so the window must be exposed before any test runs.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
  }

  // The same reckoning the link uses: the 0-based line that holds the caret's position.
  int CaretLine() const {
    const long pos = m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    return static_cast<int>(m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                    static_cast<unsigned long>(pos)));
  }

  // The line is among those the editor shows.
  bool EditorShowsLine(int line) const {
    // A line counts as shown when it falls in the range from first up to, but not including, first
    // plus count.
    const long first = m_editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long count = m_editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    return line >= first && line < first + count;
  }

  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_listing->selectionModel()->selectedRows()) {
      rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
    // The click goes to column 1 of the row, which is scrolled into view first so that a far-down
    // row can be hit.
    const QModelIndex index = m_listing->model()->index(row, 1);
    m_listing->scrollTo(index);
    QTest::mouseClick(m_listing->viewport(), Qt::LeftButton, modifiers,
                      m_listing->visualRect(index).center());
  }

  QWidget m_window;
  CodeStyleEdit* m_editor;
  ListView* m_listing;
};

TEST_F(ListingLinkTest, ARowChosenInTheListingPutsTheCaretOnItsLine) {
  ClickRow(3);
  EXPECT_EQ(CaretLine(), 3);
  EXPECT_EQ(SelectedRows(), std::vector<int>{3});

  // Far down: the editor scrolls to show the line.
  m_listing->setFocus();
  QTest::keyClick(m_listing, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(CaretLine(), kRows - 1);
  EXPECT_TRUE(EditorShowsLine(kRows - 1));
  EXPECT_FALSE(EditorShowsLine(3));
  // Up from the last row checks a single step, and also that the caret goes to the start of the
  // line rather than keeping a column.
  QTest::keyClick(m_listing, Qt::Key_Up);
  EXPECT_EQ(CaretLine(), kRows - 2);
  EXPECT_EQ(SelectedRows(), std::vector<int>{kRows - 2});
  // The caret stands at the start of the line.
  EXPECT_EQ(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                    static_cast<unsigned long>(kRows - 2)));
}

// The keys go through the editor's own handling. The short waits let its update notice reach the
// link before anything is checked.
TEST_F(ListingLinkTest, TheCaretMovedInTheEditorSelectsTheRow) {
  m_editor->setFocus();
  QTest::keyClick(m_editor, Qt::Key_Down);
  QTest::keyClick(m_editor, Qt::Key_Down);
  QTest::qWait(50);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(m_listing->currentIndex().row(), 2);

  // Ctrl+End leaves the caret on the empty line after the last CRLF. That line has no row, so the
  // listing ends with nothing selected.
  QTest::keyClick(m_editor, Qt::Key_End, Qt::ControlModifier);  // the empty last line
  QTest::qWait(50);
  EXPECT_TRUE(SelectedRows().empty());
  QTest::keyClick(m_editor, Qt::Key_Up);
  QTest::qWait(50);
  EXPECT_EQ(SelectedRows(), std::vector<int>{kRows - 1});
  // The listing scrolled to show it.
  EXPECT_TRUE(m_listing->viewport()->rect().intersects(
      m_listing->visualRect(m_listing->model()->index(kRows - 1, 0))));
}

// Clicking 4 and then Shift-clicking 2 selects rows 2 to 4, and Ctrl-clicking 7 adds row 7. The
// current row ends at 7, which the caret follows.
TEST_F(ListingLinkTest, CtrlCCopiesTheSelectedRowsAsTabSeparatedText) {
  ClickRow(4);
  ClickRow(2, Qt::ShiftModifier);
  ClickRow(7, Qt::ControlModifier);
  QTest::qWait(50);
  // A stretch of rows stays selected while the caret follows the current row.
  EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4, 7}));
  EXPECT_EQ(CaretLine(), 7);

  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  m_listing->setFocus();
  QTest::keySequence(m_listing, QKeySequence::Copy);
  // Each selected row's five cells are joined by tabs, and every row ends with CRLF, in row order.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("3\t00001002\t184 3\tB8 3\tmov eax,3\r\n"
                           "4\t00001003\t184 4\tB8 4\tmov eax,4\r\n"
                           "5\t00001004\t184 5\tB8 5\tmov eax,5\r\n"
                           "8\t00001007\t184 8\tB8 8\tmov eax,8\r\n"));

  // Nothing selected: the clipboard keeps what it had.
  m_listing->SelectRow(-1);
  // The clipboard is set to a known text first, so that any write would show.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QTest::keySequence(m_listing, QKeySequence::Copy);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace
}  // namespace quillon
