#pragma once

#include <Qsci/qsciscintillabase.h>

#include <string>
#include <string_view>

class QKeyEvent;

namespace quillon {

// The code editor: a bare Scintilla component driven by its own messages. It holds its
// text in UTF-8 on every system, so that nothing typed is lost to a narrower code page;
// Text and SetText pass the UTF-8 bytes through unchanged.
class CodeStyleEdit : public QsciScintillaBase {
  Q_OBJECT

 public:
  // The narrowest line-number margin, in pixels.
  static constexpr int kMinLineNumberMarginWidth = 32;

  explicit CodeStyleEdit(QWidget* parent = nullptr);

  // The whole text, as the editor holds it (SCI_GETLENGTH + SCI_GETTEXT).
  std::string Text() const;
  // Replaces the whole text (SCI_SETTEXT).
  void SetText(std::string_view bytes);

  // A marker in the symbol margin beside a line (0-based) that does not assemble back to
  // its bytes. Markers move with their lines as the text is edited.
  void MarkLine(int line);
  void ClearLineMarks();
  bool LineMarked(int line) const;

  // Widens the line-number margin (margin 0) to fit the largest line number in the font of
  // the line numbers; it is never narrower than kMinLineNumberMarginWidth. Runs by itself
  // whenever the number of lines changes; call it after the margin's font has changed.
  void FitLineNumberMargin();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quillon
