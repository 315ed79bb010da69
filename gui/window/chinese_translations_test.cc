// Qt's own texts in Chinese, on real widgets.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

#include "controls/code_style_edit.h"
#include "window/chinese_translations.h"

namespace quillon {
namespace {

// Collects the texts of a menu's actions in order, leaving out separators, so a test can join them
// and compare the result with one fixed string.
QStringList ActionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  return texts;
}

TEST(ChineseTranslationsTest, TheColourDialogSpeaksChinese) {
  ChineseTranslations translations;
  // Without the catalogue every check below would only see English, so the test stops here.
  ASSERT_TRUE(translations.QtLoaded());
  QColorDialog dialog;
  QStringList texts;
  // Label and button texts are joined with '|' so that one contains() call can find each phrase
  // wherever it sits in the dialog.
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  for (const QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
  const QString joined = texts.join(QLatin1Char('|'));
  EXPECT_TRUE(joined.contains(QStringLiteral("基本颜色"))) << joined.toStdString();
  EXPECT_TRUE(joined.contains(QStringLiteral("自定义颜色"))) << joined.toStdString();
  EXPECT_FALSE(joined.contains(QStringLiteral("Basic colors"))) << joined.toStdString();
}

// The text fields of Qt's dialogs bring Qt's own context menu.
TEST(ChineseTranslationsTest, TheContextMenuOfADialogsTextFieldSpeaksChinese) {
  ChineseTranslations translations;
  QColorDialog dialog;
  QLineEdit* field = dialog.findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  // createStandardContextMenu gives the menu to the caller, so the unique_ptr deletes it when the
  // test ends.
  const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
  const QString joined = ActionTexts(*menu).join(QLatin1Char('|'));
  EXPECT_TRUE(joined.contains(QStringLiteral("撤消"))) << joined.toStdString();
  EXPECT_TRUE(joined.contains(QStringLiteral("全选"))) << joined.toStdString();
  EXPECT_FALSE(joined.contains(QStringLiteral("Undo"))) << joined.toStdString();
}

TEST(ChineseTranslationsTest, TheEditorsContextMenuSpeaksChinese) {
  ChineseTranslations translations;
  CodeStyleEdit editor;
  editor.SetText("nop\r\n");
  editor.resize(400, 300);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  // Read the menu while it is open, then close it; whether it runs its own event loop or
  // not, the timer sees it.
  QString seen;
  QTimer timer;
  // Polls every 20 ms for an open popup, records its action texts and closes it; closing also ends
  // the menu's own loop when it was opened with exec().
  QObject::connect(&timer, &QTimer::timeout, [&seen] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      seen = ActionTexts(*menu).join(QLatin1Char('|'));
      menu->close();
    }
  });
  timer.start(20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                          editor.mapToGlobal(QPoint(20, 20)));
  // The event goes to the editor's viewport, where a right click would arrive.
  QApplication::sendEvent(editor.viewport(), &event);
  // Processes events for up to 2000 ms until the timer has read the menu.
  QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 2000);
  // Both the order and the words must match: each word comes from the EditorMenu table.
  EXPECT_EQ(seen, QStringLiteral("撤消|重做|剪切|复制|粘贴|删除|全选"));
}

TEST(ChineseTranslationsTest, RemovedWithTheObject) {
  { ChineseTranslations translations; }
  // With the object gone, both translators are removed, so each lookup returns its source text
  // unchanged.
  EXPECT_EQ(QCoreApplication::translate("ContextMenu", "Undo"), QStringLiteral("Undo"));
  EXPECT_EQ(QCoreApplication::translate("QColorDialog", "&Basic colors"),
            QStringLiteral("&Basic colors"));
}

}  // namespace
}  // namespace quillon
