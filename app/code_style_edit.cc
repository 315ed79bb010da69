#include "app/code_style_edit.h"

#include <vector>

namespace quillon {

namespace {

constexpr long kWhite = 16777215;
constexpr long kLightBlue = 16744576;
constexpr long kCaretPeriodMs = 500;

}  // namespace

CodeStyleEdit::CodeStyleEdit(QWidget* parent) : CodeStyleEdit(SystemCodePage(), parent) {}

CodeStyleEdit::CodeStyleEdit(CodePage code_page, QWidget* parent) : QsciScintillaBase(parent) {
  SendScintilla(SCI_SETREADONLY, 0L);
  // The editor never shows scroll bars; the scroll area must not add its own either.
  SendScintilla(SCI_SETHSCROLLBAR, 0L);
  SendScintilla(SCI_SETVSCROLLBAR, 0L);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SendScintilla(SCI_SETVIEWWS, static_cast<long>(SCWS_INVISIBLE));
  SendScintilla(SCI_SETVIEWEOL, 0L);
  SendScintilla(SCI_SETEOLMODE, static_cast<long>(SC_EOL_CRLF));
  SendScintilla(SCI_SETCURSOR, static_cast<long>(SC_CURSORNORMAL));
  SendScintilla(SCI_SETSELFORE, 1UL, kWhite);
  SendScintilla(SCI_SETSELBACK, 1UL, kLightBlue);
  SendScintilla(SCI_SETCARETFORE, kWhite);
  SendScintilla(SCI_SETCARETLINEVISIBLE, 0L);
  SendScintilla(SCI_SETCARETPERIOD, kCaretPeriodMs);
  SendScintilla(SCI_SETCARETWIDTH, 1L);
  // Code page 0 would turn every typed character outside Latin-1 into "?" on a UTF-8
  // desktop, so the editor follows the system code page there.
  SendScintilla(SCI_SETCODEPAGE, code_page == CodePage::kUtf8 ? static_cast<long>(SC_CP_UTF8) : 0L);
  SendScintilla(SCI_SETINDENTATIONGUIDES, static_cast<long>(SC_IV_NONE));
  SendScintilla(SCI_SETWRAPMODE, static_cast<long>(SC_WRAP_NONE));
  SendScintilla(SCI_SETMARGINWIDTHN, 1UL, 0L);
}

std::string CodeStyleEdit::Text() const {
  const long length = SendScintilla(SCI_GETLENGTH);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length) + 1,
                static_cast<void*>(buffer.data()));
  return std::string(buffer.data(), static_cast<size_t>(length));
}

void CodeStyleEdit::SetText(std::string_view bytes) {
  const std::string terminated(bytes);
  SendScintilla(SCI_SETTEXT, terminated.c_str());
}

}  // namespace quillon
