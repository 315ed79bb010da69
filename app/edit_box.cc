#include "app/edit_box.h"

#include <QFont>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include "app/control_palette.h"

namespace quillon {

EditBox::EditBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

  QFont font(QStringLiteral("新宋体"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  // Byte sets are plain ASCII: skipping text shaping roughly halves the layout of a long one.
  font.setStyleStrategy(QFont::PreferNoShaping);
  setFont(font);

  setPalette(BlackOnWhiteHidingSelection(palette()));
}

QString EditBox::Text() const { return toPlainText(); }

void EditBox::SetText(const QString& text) {
  setPlainText(text);
  m_undo_chars = 0;
}

void EditBox::ReplaceText(const QString& text) {
  QTextDocument* doc = document();
  const size_t added =
      static_cast<size_t>(doc->characterCount()) + static_cast<size_t>(text.size());
  if (m_undo_chars + added > m_undo_budget) {
    doc->clearUndoRedoStacks();
    m_undo_chars = 0;
  }
  m_undo_chars += added;
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  // As after setting the text: the caret and the view at the start.
  setTextCursor(QTextCursor(doc));
}

}  // namespace quillon
