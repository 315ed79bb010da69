// The byte field as users and commands drive it, on short and multi-megabyte texts.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "controls/edit_box.h"

namespace quillon {
namespace {

// A byte set of at least `size` characters on one line, as assembling writes it.
QString ByteSet(int size) {
  // The fixed seed makes the same text on every run, so a failure at a given size repeats.
  std::mt19937 random(5);
  QString text = QStringLiteral("{");
  while (text.size() < size) text += QString::number(random() % 256) + QLatin1Char(',');
  return text + QStringLiteral("0}");
}

// The field at its size in the window, shown beside a button that can take the focus.
class EditBoxTest : public testing::Test {
 public:
  // Layout and focus that every test starts from: the field has focus in an active window, and the
  // button is there only so that a test can take the focus away.
  EditBoxTest() {
    auto* layout = new QVBoxLayout(&m_window);
    m_box = new EditBox;
    // A fixed size fixes CellsPerRow, which the layout and caret tests compute their positions
    // from.
    m_box->setFixedSize(693, 136);
    m_button = new QPushButton(QStringLiteral("按钮"));
    // addWidget reparents both widgets to m_window, so they are deleted with the window and need
    // no delete here.
    layout->addWidget(m_box);
    layout->addWidget(m_button);
    m_window.show();
    m_window.activateWindow();
    // Focus is set only after the window is active, so the field really holds the keyboard focus
    // when a test begins.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window));
    m_box->setFocus();
  }
  EditBox& Box() { return *m_box; }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent straight to the field, with no focus lookup.
    QTest::keyClick(m_box, key, modifiers);
  }
  // The centre of the character at position, in the viewport.
  QPoint At(int position) { return m_box->CharacterRect(position).center(); }
  // Mouse events and grabs must go to the viewport, where the field draws and takes clicks;
  // CharacterRect and PositionAt use its coordinates.
  QWidget* Viewport() { return m_box->viewport(); }

  QWidget m_window;
  EditBox* m_box;
  QPushButton* m_button;
};

// One user action and its expected effects, checked by ChangesTextClipboardAndUndoAsExpected on
// both a short and a huge text.
struct UserCase {
  const char* name;
  std::function<void(EditBoxTest&)> act;
  // The field's text afterwards, from the text before.
  std::function<QString(const QString&)> expected;
  // The clipboard afterwards, from the text before; none leaves "unchanged".
  std::function<QString(const QString&)> clipboard;
  // false where the action changes nothing, spreads over several undo steps, or clears the
  // history.
  bool one_undo_step;  // a single Ctrl+Z brings back the text before
};

// For cases where the field or the clipboard must equal the text before, as after Select All and
// Copy.
QString Unchanged(const QString& text) { return text; }

const UserCase kUserCases[] = {
    {"TypeAtTheEnd",
     [](EditBoxTest& t) {
       // Ctrl+End goes to the end of the whole text, not of the caret's row; the huge text wraps
       // over many rows.
       t.Key(Qt::Key_End, Qt::ControlModifier);
       // Typed one key at a time, yet one_undo_step requires the five characters to undo together.
       QTest::keyClicks(t.m_box, ",9 C3");
     },
     [](const QString& s) { return s + ",9 C3"; }, nullptr, true},
    {"TypeAtTheStartAfterAClick",
     [](EditBoxTest& t) {
       // The top-left corner of character 0 puts the caret before it, so the typing goes in front
       // of the text.
       QTest::mouseClick(t.Viewport(), Qt::LeftButton, {}, t.m_box->CharacterRect(0).topLeft());
       QTest::keyClicks(t.m_box, "90");
     },
     [](const QString& s) { return "90" + s; }, nullptr, true},
    {"EnterStartsANewLine",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_End, Qt::ControlModifier);
       // Enter adds "\n", so the result is s + "\nC3".
       t.Key(Qt::Key_Return);
       QTest::keyClicks(t.m_box, "C3");
     },
     [](const QString& s) { return s + "\nC3"; }, nullptr, false},
    {"BackspaceAndDelete",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_End, Qt::ControlModifier);
       // Backspace at the end takes the last character and Delete at the start the first, which
       // leaves "53,192,68" from "{53,192,68}".
       t.Key(Qt::Key_Backspace);
       t.Key(Qt::Key_Home, Qt::ControlModifier);
       t.Key(Qt::Key_Delete);
     },
     [](const QString& s) { return s.mid(1, s.size() - 2); }, nullptr, false},
    {"ShiftArrowsSelectThenTypeReplaces",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_Home, Qt::ControlModifier);
       // Three Shift+Right select "{53", and typing replaces the selection: "{53,192,68}" becomes
       // "x,192,68}".
       for (int i = 0; i < 3; ++i) t.Key(Qt::Key_Right, Qt::ShiftModifier);
       t.Key(Qt::Key_X);
     },
     [](const QString& s) { return "x" + s.mid(3); }, nullptr, true},
    {"MouseDragSelectsAndCopies",
     [](EditBoxTest& t) {
       // Pressing before character 1 and releasing before character 4 selects characters 1 to 3,
       // "53," in the short text. The text stays the same, so there is nothing to undo.
       QTest::mousePress(t.Viewport(), Qt::LeftButton, {}, t.m_box->CharacterRect(1).topLeft());
       QTest::mouseMove(t.Viewport(), t.m_box->CharacterRect(4).topLeft());
       QTest::mouseRelease(t.Viewport(), Qt::LeftButton, {}, t.m_box->CharacterRect(4).topLeft());
       t.Key(Qt::Key_C, Qt::ControlModifier);
     },
     Unchanged, [](const QString& s) { return s.mid(1, 3); }, false},
    {"ShiftClickExtendsToTheEnd",
     [](EditBoxTest& t) {
       // A click before character 2, then Ctrl+Shift+End and Ctrl+X, cuts everything from there
       // on. "{53,192,68}" keeps "{5", and the clipboard gets the rest.
       QTest::mouseClick(t.Viewport(), Qt::LeftButton, {}, t.m_box->CharacterRect(2).topLeft());
       t.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
       t.Key(Qt::Key_X, Qt::ControlModifier);
     },
     [](const QString& s) { return s.left(2); }, [](const QString& s) { return s.mid(2); }, true},
    {"SelectAllCopyKeepsTheText",
     [](EditBoxTest& t) {
       // On the huge text this puts all three mebi-characters on the clipboard.
       t.Key(Qt::Key_A, Qt::ControlModifier);
       t.Key(Qt::Key_C, Qt::ControlModifier);
     },
     Unchanged, Unchanged, false},
    {"SelectAllCutEmptiesTheField",
     [](EditBoxTest& t) {
       // The cut text goes to the clipboard whole, and one undo brings all of it back.
       t.Key(Qt::Key_A, Qt::ControlModifier);
       t.Key(Qt::Key_X, Qt::ControlModifier);
     },
     [](const QString&) { return QString(); }, Unchanged, true},
    {"PasteAtTheEndWithCrLfKeptAsOneBreak",
     [](EditBoxTest& t) {
       // The field holds "\r\n" as a single "\n", while the clipboard keeps what was set.
       QGuiApplication::clipboard()->setText(QStringLiteral("90\r\nC3"));
       t.Key(Qt::Key_End, Qt::ControlModifier);
       t.Key(Qt::Key_V, Qt::ControlModifier);
     },
     [](const QString& s) { return s + "90\nC3"; }, [](const QString&) { return "90\r\nC3"; },
     true},
    {"PasteOverTheWholeText",
     [](EditBoxTest& t) {
       QGuiApplication::clipboard()->setText(QStringLiteral("E1 D8"));
       // Paste over a full selection swaps the whole text as one undo step.
       t.Key(Qt::Key_A, Qt::ControlModifier);
       t.Key(Qt::Key_V, Qt::ControlModifier);
     },
     [](const QString&) { return QStringLiteral("E1 D8"); }, [](const QString&) { return "E1 D8"; },
     true},
    {"UndoThenRedo",
     [](EditBoxTest& t) {
       // Ctrl+Z drops the three typed characters and Ctrl+Y puts them back. The test's own undo
       // then returns to the text before, so redo must restore them as one step.
       t.Key(Qt::Key_End, Qt::ControlModifier);
       QTest::keyClicks(t.m_box, "abc");
       t.Key(Qt::Key_Z, Qt::ControlModifier);
       t.Key(Qt::Key_Y, Qt::ControlModifier);
     },
     [](const QString& s) { return s + "abc"; }, nullptr, true},
    {"InputMethodCommitsOverItsPreedit",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_End, Qt::ControlModifier);
       // While composing, "ni" is not part of Text(). The surrounding-text query returns the
       // trailing 1024 characters of Text(), or all of it when shorter.
       QInputMethodEvent preedit(QStringLiteral("ni"), {});
       QApplication::sendEvent(t.m_box, &preedit);
       EXPECT_EQ(t.m_box->inputMethodQuery(Qt::ImSurroundingText).toString(),
                 t.m_box->Text().right(1024));
       QInputMethodEvent commit;
       // The commit replaces the preedit, so only "你" is added and "ni" never stays.
       commit.setCommitString(QStringLiteral("你"));
       QApplication::sendEvent(t.m_box, &commit);
     },
     [](const QString& s) { return s + "你"; }, nullptr, true},
    {"InputMethodReplacesTheCharacterBeforeTheCaret",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_End, Qt::ControlModifier);
       QInputMethodEvent commit;
       // A replacement starting at -1 from the caret with length 1 swaps the character before the
       // caret: "{53,192,68}" becomes "{53,192,68，".
       commit.setCommitString(QStringLiteral("，"), -1, 1);
       QApplication::sendEvent(t.m_box, &commit);
     },
     [](const QString& s) { return s.chopped(1) + "，"; }, nullptr, true},
    {"ContextMenuSelectAllAndCut",
     [](EditBoxTest& t) {
       // Each pass opens a fresh context menu, triggers the item whose text matches exactly,
       // mnemonic included, and deletes the menu. That way findChild finds the new menu on the
       // next pass.
       for (const QString& item : {QStringLiteral("全选(&A)"), QStringLiteral("剪切(&T)")}) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                 t.Viewport()->mapToGlobal(QPoint(20, 20)));
         QApplication::sendEvent(t.Viewport(), &event);
         QMenu* menu = t.m_box->findChild<QMenu*>();
         ASSERT_NE(menu, nullptr);
         bool found = false;
         for (QAction* action : menu->actions()) {
           if (action->text() != item) continue;
           found = true;
           action->trigger();
         }
         EXPECT_TRUE(found) << item.toStdString();
         delete menu;
       }
     },
     [](const QString&) { return QString(); }, Unchanged, true},
    {"ReplacedByACommandIsOneUndoStep",
     [](EditBoxTest& t) { t.m_box->ReplaceText(QStringLiteral("{85,195}")); },
     [](const QString&) { return QStringLiteral("{85,195}"); }, nullptr, true},
    {"SetByACommandForgetsTheHistory",
     [](EditBoxTest& t) {
       t.Key(Qt::Key_End, Qt::ControlModifier);
       QTest::keyClicks(t.m_box, "12");
       // SetText clears the undo history, so the Ctrl+Z after it neither returns the typed "12"
       // nor the text before.
       t.m_box->SetText(QStringLiteral("90"));
       t.Key(Qt::Key_Z, Qt::ControlModifier);
     },
     [](const QString&) { return QStringLiteral("90"); }, nullptr, false},
};

class UserActionTest : public EditBoxTest,
                       public testing::WithParamInterface<std::tuple<UserCase, int>> {};

TEST_P(UserActionTest, ChangesTextClipboardAndUndoAsExpected) {
  const auto& [c, size] = GetParam();
  // Sizes under 100 use a short fixed text, and the other size is a ByteSet of 3 << 20 = 3145728
  // characters or slightly more.
  const QString before = size < 100 ? QStringLiteral("{53,192,68}") : ByteSet(size);
  Box().SetText(before);
  ASSERT_EQ(Box().Text(), before);  // read by a command
  // A known value, so that a case with no clipboard expectation proves the action left the
  // clipboard alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("unchanged"));
  c.act(*this);
  EXPECT_EQ(Box().Text(), c.expected(before));
  const QString clipboard = QGuiApplication::clipboard()->text();
  EXPECT_EQ(clipboard, c.clipboard ? c.clipboard(before) : QStringLiteral("unchanged"));
  if (c.one_undo_step) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Box().Text(), before);
  }
  // The caret stays where the user can see it.
  const int row = Box().CharacterRect(Box().CursorPosition()).top();
  // The caret's row must lie inside the viewport, so the field must have scrolled, for example
  // after Ctrl+End on the huge text.
  EXPECT_GE(row, 0);
  EXPECT_LT(row, Box().viewport()->height());
}

INSTANTIATE_TEST_SUITE_P(SmallAndHuge, UserActionTest,
                         testing::Combine(testing::ValuesIn(kUserCases),
                                          testing::Values(11, 3 << 20)),
                         [](const auto& info) {
                           // Names such as "TypeAtTheEndSmall" and "TypeAtTheEndHuge".
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) < 100 ? "Small" : "Huge");
                         });

TEST_F(EditBoxTest, WrapsAnywhereWithOnlyAVerticalScrollBar) {
  const QString text = ByteSet(5000);
  Box().SetText(text);
  QApplication::processEvents();
  const int columns = Box().CellsPerRow();
  EXPECT_GT(columns, 20);
  // One line with every ASCII character in one cell fills rows completely. For example, 5003
  // characters at 80 columns take (5003 + 79) / 80 = 63 rows.
  EXPECT_EQ(Box().RowCount(), (text.size() + columns - 1) / columns);
  EXPECT_EQ(Box().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(Box().horizontalScrollBar()->isVisible());
  EXPECT_TRUE(Box().verticalScrollBar()->isVisible());
  EXPECT_GT(Box().verticalScrollBar()->maximum(), 0);
  // The row breaks after the last character that fits, wherever it falls.
  const QRect last_of_row = Box().CharacterRect(columns - 1);
  const QRect next_row = Box().CharacterRect(columns);
  // The character after the last cell of a row starts the next row, one RowHeight lower and
  // further left.
  EXPECT_EQ(next_row.top(), last_of_row.top() + Box().RowHeight());
  EXPECT_LT(next_row.left(), last_of_row.left());
  EXPECT_LE(last_of_row.right(), Box().viewport()->width());
  // A line break starts a row of its own.
  Box().SetText(QStringLiteral("E1\nD8"));
  EXPECT_EQ(Box().RowCount(), 2);
  // In "E1\nD8", character 3 is "D"; it begins row two at the same left edge as "E".
  EXPECT_EQ(Box().CharacterRect(3).left(), Box().CharacterRect(0).left());
}

TEST_F(EditBoxTest, WideCharactersTakeTwoCellsAndWrapWhole) {
  const int columns = Box().CellsPerRow();
  // An odd run of ASCII first, so a wide character would straddle the edge.
  const QString text = QString(columns - 1, u'a') + QStringLiteral("｛你好｝");
  Box().SetText(text);
  EXPECT_EQ(Box().RowCount(), 2);
  const QRect wide = Box().CharacterRect(columns - 1);
  EXPECT_EQ(wide.top(), Box().CharacterRect(0).top() + Box().RowHeight());
  EXPECT_EQ(wide.left(), Box().CharacterRect(0).left());
  // The next wide character starts right where the first one ends, with no gap between them.
  EXPECT_EQ(Box().CharacterRect(columns).left() - wide.left(), wide.width());
  EXPECT_GT(wide.width(), Box().CharacterRect(0).width() * 3 / 2);
  // Editing the wide line keeps the layout right: deleting an "a" pulls "｛" back up.
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Delete);
  // Two deletes leave columns - 3 characters of "a", so "｛" now takes the row's last two cells and
  // stays on row 0.
  EXPECT_EQ(Box().CharacterRect(columns - 3).top(), Box().CharacterRect(0).top());
}

TEST_F(EditBoxTest, KeysMoveTheCaretByRowAndPage) {
  Box().SetText(ByteSet(20000));
  const int columns = Box().CellsPerRow();
  Key(Qt::Key_Home, Qt::ControlModifier);
  Key(Qt::Key_Right);
  // Down keeps the column: from position 1 on row 0 to columns + 1 on row 1.
  Key(Qt::Key_Down);
  EXPECT_EQ(Box().CursorPosition(), columns + 1);
  Key(Qt::Key_End);
  // Not 2 * columns, which is the same point as the start of row three.
  EXPECT_EQ(Box().CursorPosition(), 2 * columns - 1);  // still on the second row
  Key(Qt::Key_Home);
  EXPECT_EQ(Box().CursorPosition(), columns);
  Key(Qt::Key_PageDown);
  // A page moves the caret by more than the two rows it was already past.
  EXPECT_GT(Box().CursorPosition(), 3 * columns);
  EXPECT_GT(Box().verticalScrollBar()->value(), 0);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Box().CursorPosition(), Box().Text().size());
  EXPECT_EQ(Box().verticalScrollBar()->value(), Box().verticalScrollBar()->maximum());
  Key(Qt::Key_Left, Qt::ControlModifier);
  Key(Qt::Key_Left, Qt::ControlModifier);
  // Two word steps back from the end land before the final "0".
  EXPECT_EQ(Box().Text().mid(Box().CursorPosition()), "0}");
}

TEST_F(EditBoxTest, DoubleClickSelectsANumber) {
  Box().SetText(QStringLiteral("{53,192,68}"));
  // The centre of character 5 falls inside "192", and a double-click selects the run between the
  // commas.
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(5));
  EXPECT_EQ(Box().SelectedText(), "192");
}

TEST_F(EditBoxTest, ScrollingShowsLaterRows) {
  const QString text = ByteSet(1 << 20);
  Box().SetText(text);
  QScrollBar* bar = Box().verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  // With the bar at half its range, the row at the top of the viewport lies between a third and
  // two thirds of the text.
  const int position = Box().PositionAt(QPoint(10, 10));
  EXPECT_GT(position, text.size() / 3);
  EXPECT_LT(position, text.size() * 2 / 3);
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Box().CursorPosition(), position);
  // The click moves the caret to the same position PositionAt gave, and leaves the scroll value
  // where it was.
  EXPECT_EQ(bar->value(), bar->maximum() / 2);  // a click on a shown row does not scroll
}

TEST_F(EditBoxTest, AccessibleTextIsReadAndSet) {
  Box().setAccessibleName(QStringLiteral("编辑框1"));
  const QString text = ByteSet(2 << 20);
  Box().SetText(text);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Box());
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  EXPECT_EQ(accessible->text(QAccessible::Name), "编辑框1");
  EXPECT_TRUE(accessible->state().editable);
  // The whole two-mebi-character text comes back as the accessible value.
  EXPECT_EQ(accessible->text(QAccessible::Value), text);
  QAccessibleTextInterface* reader = accessible->textInterface();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->characterCount(), text.size());
  // Offsets run from start to end, end excluded, so (1, 4) covers characters 1 to 3.
  EXPECT_EQ(reader->text(1, 4), text.mid(1, 3));
  reader->setSelection(0, 1, 4);
  EXPECT_EQ(Box().SelectedText(), text.mid(1, 3));
  int start = -1, end = -1;
  reader->selection(0, &start, &end);
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
  // A character's rectangle and offsetAtPoint must map back to the same offset.
  EXPECT_EQ(reader->offsetAtPoint(reader->characterRect(7).center()), 7);

  accessible->setText(QAccessible::Value, QStringLiteral("90 C3"));
  EXPECT_EQ(Box().Text(), "90 C3");
  QAccessibleEditableTextInterface* editor = accessible->editableTextInterface();
  ASSERT_NE(editor, nullptr);
  editor->insertText(2, QStringLiteral(" 90"));
  editor->replaceText(0, 2, QStringLiteral("CC"));
  editor->deleteText(5, 8);
  // Traced: "90 C3", then "90 90 C3" after the insert, "CC 90 C3" after the replace, and "CC 90"
  // after deleting offsets 5 to 8.
  EXPECT_EQ(Box().Text(), "CC 90");
  EXPECT_EQ(accessible->text(QAccessible::Value), "CC 90");
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
  // Four undos take back the delete, the replace, the insert and the accessible setText, which
  // leaves the text set by SetText.
  EXPECT_EQ(Box().Text(), text);  // each change was one undo step
}

TEST_F(EditBoxTest, FontAndHiddenSelectionWithoutFocus) {
  // family() reports the requested name, whichever installed face the substitutions map it to.
  EXPECT_EQ(Box().font().family(), "新宋体");
  EXPECT_EQ(Box().font().pixelSize(), 12);
  EXPECT_EQ(Box().font().weight(), QFont::Normal);
  Box().SetText(QStringLiteral("E1 D8 C3"));
  Key(Qt::Key_A, Qt::ControlModifier);
  const QColor highlight = Box().palette().color(QPalette::Active, QPalette::Highlight);
  const auto highlighted = [&] {
    // Looks for any viewport pixel in the active Highlight colour, which only a drawn selection is
    // expected to produce.
    const QImage image = Box().viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == highlight) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(highlighted());
  m_button->setFocus();
  // Without focus the selection is not drawn, yet it is kept, as SelectedText shows.
  EXPECT_FALSE(highlighted());
  EXPECT_EQ(Box().SelectedText(), "E1 D8 C3");
}

}  // namespace
}  // namespace quillon
