#include "app/edit_box.h"

#include <QFont>
#include <QPalette>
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

void EditBox::SetText(const QString& text) { setPlainText(text); }

}  // namespace quillon
