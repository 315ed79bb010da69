/*
 * Builds a status bar without a size grip around one label; showing, clearing and reading the text
 * all go through that label.
 */
#include "controls/status_bar.h"

#include <QLabel>

namespace quillon {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), m_label(new QLabel(this)) {
  setSizeGripEnabled(false);
  m_label->setTextFormat(Qt::PlainText);
  addWidget(m_label, 1);
}

void StatusBar::ShowText(const QString& text) { m_label->setText(text); }

void StatusBar::Clear() { m_label->clear(); }

QString StatusBar::Text() const { return m_label->text(); }

}  // namespace quillon
