#pragma once

#include <QStatusBar>
#include <QString>

class QLabel;

namespace quillon {

// The status bar: no size grip; its one text stands in a label so that assistive
// technology can read it.
class StatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  void ShowText(const QString& text);
  void Clear();
  QString Text() const;

 private:
  QLabel* m_label;
};

}  // namespace quillon
