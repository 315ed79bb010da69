#include "app/edit_box.h"

#include <QFont>
#include <QPalette>
#include <QTextOption>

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

  // Black on white; without the focus the selection is drawn like plain text.
  QPalette colours = palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Base, Qt::white);
    colours.setColor(group, QPalette::Text, Qt::black);
  }
  colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  setPalette(colours);
}

QString EditBox::Text() const { return toPlainText(); }

void EditBox::SetText(const QString& text) { setPlainText(text); }

}  // namespace quillon
