#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstddef>

namespace quillon {

// The byte field: a multi-line plain-text box that wraps anywhere, so that a long byte set
// without spaces lays out in linear time and never scrolls sideways.
class EditBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  // Each replacement keeps the old text in the field's undo history. Once the replacements
  // kept there pass this many characters, the older history is dropped before the next
  // one, so that repeated large replacements cannot grow memory without bound; the last
  // replacement always stays one undo step.
  static constexpr size_t kMaxUndoReplaceChars = size_t{32} << 20;

  explicit EditBox(QWidget* parent = nullptr);

  QString Text() const;
  // Sets the text and starts a fresh undo history.
  void SetText(const QString& text);
  // Replaces the whole text as one undo step of the field.
  void ReplaceText(const QString& text);
  // The bound above, for tests.
  void SetUndoBudget(size_t chars) { m_undo_budget = chars; }

 private:
  size_t m_undo_budget = kMaxUndoReplaceChars;
  size_t m_undo_chars = 0;
};

}  // namespace quillon
