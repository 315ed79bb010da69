#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace quillon {

// The byte field: a multi-line plain-text box that wraps anywhere, so that a long byte set
// without spaces lays out in linear time and never scrolls sideways.
class EditBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit EditBox(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
};

}  // namespace quillon
