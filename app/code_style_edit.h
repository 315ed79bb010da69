#pragma once

#include <Qsci/qsciscintillabase.h>

#include <string>
#include <string_view>

#include "text/codepage.h"

namespace quillon {

// The code editor: a bare Scintilla component driven by its own messages. It holds its
// text as bytes; Text and SetText pass them through unchanged.
class CodeStyleEdit : public QsciScintillaBase {
  Q_OBJECT

 public:
  explicit CodeStyleEdit(QWidget* parent = nullptr);
  CodeStyleEdit(CodePage code_page, QWidget* parent = nullptr);

  // The whole text, as the editor holds it (SCI_GETLENGTH + SCI_GETTEXT).
  std::string Text() const;
  // Replaces the whole text (SCI_SETTEXT).
  void SetText(std::string_view bytes);
};

}  // namespace quillon
