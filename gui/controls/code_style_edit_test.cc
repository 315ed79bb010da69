// The editor showing documents filled on another thread, and undo across them.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "controls/code_style_edit.h"

namespace quillon {
namespace {

using Sci = QsciScintillaBase;

constexpr size_t kNoBound = size_t{1} << 30;

// A document filled on a thread of its own, as the commands fill one beside the window.
LoadedDocument LoadElsewhere(CodeStyleEdit& editor, const std::string& text) {
  LoadedDocument document = editor.NewDocument();
  std::thread loader([&] { EXPECT_TRUE(document.Append(text)); });
  loader.join();
  return document;
}

// Types text at the end, a key event per character.
void Type(CodeStyleEdit& editor, const char* text) {
  editor.SendScintilla(Sci::SCI_DOCUMENTEND);
  for (const QChar c : QString::fromUtf8(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&editor, &press);
  }
}

TEST(ReplacedDocumentTest, ShowsTheTextFromLineOneWithTheEditorsSettings) {
  CodeStyleEdit editor;
  QSignalSpy replaced(&editor, &CodeStyleEdit::DocumentReplaced);
  editor.SetText(std::string(5000, 'x') + "\r\n" + std::string(300, 'y'));
  editor.SendScintilla(Sci::SCI_DOCUMENTEND);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "nop ; 注释\r\n";
  editor.ReplaceDocument(LoadElsewhere(editor, text), kNoBound);
  EXPECT_EQ(editor.Text(), text);
  EXPECT_EQ(replaced.count(), 1);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETLINECOUNT), 2001);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCURRENTPOS), 0);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETXOFFSET), 0);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCODEPAGE), Sci::SC_CP_UTF8);
  EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETEOLMODE), Sci::SC_EOL_CRLF);
  // Typing goes into the new document as into the old: CRLF line ends, UTF-8 kept.
  Type(editor, "中");
  QTest::keyClick(&editor, Qt::Key_Return);
  EXPECT_EQ(editor.Text(), text + "中\r\n");
  // A document dropped unshown changes nothing.
  { LoadedDocument dropped = LoadElsewhere(editor, "never shown"); }
  EXPECT_EQ(editor.Text(), text + "中\r\n");
}

// Undo goes back through the shown document's own steps, then to the document it
// replaced; redo comes forward the same way. An edit ends the way forward.
TEST(ReplacedDocumentTest, UndoAndRedoWalkThroughDocumentsAndTheirOwnSteps) {
  CodeStyleEdit editor;
  const auto undo = [&] { QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier); };
  const auto redo = [&] { QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier); };
  Type(editor, "one");
  editor.ReplaceDocument(LoadElsewhere(editor, "two\r\n"), kNoBound);
  Type(editor, "!");
  ASSERT_EQ(editor.Text(), "two\r\n!");

  struct Step {
    bool undo;  // else redo
    const char* text;
  };
  const Step steps[] = {
      {true, "two\r\n"},   {true, "one"},       {true, ""},    {true, ""},
      {false, "one"},      {false, "two\r\n"},  {true, "one"}, {false, "two\r\n"},
      {false, "two\r\n!"}, {false, "two\r\n!"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].undo ? undo() : redo();
    EXPECT_EQ(editor.Text(), steps[i].text) << "step " << i;
  }
  EXPECT_FALSE(editor.CanRedo());
  // Back in the first document, an edit drops the way forward.
  undo();
  undo();
  ASSERT_EQ(editor.Text(), "one");
  Type(editor, "?");
  EXPECT_FALSE(editor.CanRedo());
  redo();
  EXPECT_EQ(editor.Text(), "one?");
}

// The editor's own context menu undoes past a replaced document too.
TEST(ReplacedDocumentTest, TheContextMenuUndoesAReplacement) {
  CodeStyleEdit editor;
  editor.SetText("before\r\n");
  editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  editor.ReplaceDocument(LoadElsewhere(editor, "after\r\n"), kNoBound);
  editor.resize(400, 300);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  const auto open_and_pick = [&](int entry) {
    bool picked = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QAction* action = menu->actions().value(entry);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        menu->close();
        picked = true;
      }
    });
    timer.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            editor.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(editor.viewport(), &event);
    QTRY_VERIFY_WITH_TIMEOUT(picked, 2000);
  };
  open_and_pick(0);  // undo
  EXPECT_EQ(editor.Text(), "before\r\n");
  EXPECT_FALSE(editor.CanUndo());
  open_and_pick(1);  // redo
  EXPECT_EQ(editor.Text(), "after\r\n");
}

}  // namespace
}  // namespace quillon
