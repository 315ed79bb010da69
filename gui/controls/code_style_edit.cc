#include "controls/code_style_edit.h"

#include <QByteArray>
#include <QKeyEvent>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

namespace {

constexpr long kWhite = 16777215;
constexpr long kLightBlue = 16744576;
constexpr long kCaretPeriodMs = 500;
// The marker for lines that do not assemble back to their bytes, drawn in margin 1, whose
// mask takes markers 0 to 24. Amber, as the listing's rows: BGR.
constexpr unsigned long kRoundTripMarker = 0;
constexpr long kMarkerAmber = 0x2090F0;

}  // namespace

CodeStyleEdit::CodeStyleEdit(QWidget* parent) : QsciScintillaBase(parent) {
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
  // Code page 0 turns every typed character outside Latin-1 into "?", on a GBK system too;
  // the commands convert to the system code page where a file is written.
  SendScintilla(SCI_SETCODEPAGE, static_cast<long>(SC_CP_UTF8));
  SendScintilla(SCI_SETINDENTATIONGUIDES, static_cast<long>(SC_IV_NONE));
  SendScintilla(SCI_SETWRAPMODE, static_cast<long>(SC_WRAP_NONE));
  SendScintilla(SCI_SETMARGINWIDTHN, 1UL, 0L);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int, const char*, int, int lines_added) {
            if (lines_added != 0) FitLineNumberMargin();
          });
  SendScintilla(SCI_MARKERDEFINE, kRoundTripMarker, static_cast<long>(SC_MARK_FULLRECT));
  SendScintilla(SCI_MARKERSETBACK, kRoundTripMarker, kMarkerAmber);
}

void CodeStyleEdit::MarkLine(int line) {
  if (line < 0) return;
  SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line),
                static_cast<long>(kRoundTripMarker));
}

void CodeStyleEdit::ClearLineMarks() {
  SendScintilla(SCI_MARKERDELETEALL, static_cast<unsigned long>(kRoundTripMarker));
}

bool CodeStyleEdit::LineMarked(int line) const {
  if (line < 0) return false;
  const long markers = SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line));
  return (markers & (1L << kRoundTripMarker)) != 0;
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

void CodeStyleEdit::FitLineNumberMargin() {
  // Only a margin that shows numbers is widened; until the scheme sets it up it may be
  // hidden.
  if (SendScintilla(SCI_GETMARGINTYPEN, 0UL) != SC_MARGIN_NUMBER) return;
  const long lines = std::max(1L, SendScintilla(SCI_GETLINECOUNT));
  const int digits = static_cast<int>(std::to_string(lines).size());
  // Every digit is about as wide as "9"; Scintilla keeps a few pixels of padding beside the
  // number.
  const std::string widest(static_cast<size_t>(digits), '9');
  const long text_width =
      SendScintilla(SCI_TEXTWIDTH, static_cast<uintptr_t>(STYLE_LINENUMBER), widest.c_str());
  const long width = std::max<long>(kMinLineNumberMarginWidth, text_width + 8);
  if (SendScintilla(SCI_GETMARGINWIDTHN, 0UL) != width) {
    SendScintilla(SCI_SETMARGINWIDTHN, 0UL, width);
  }
}

void CodeStyleEdit::keyPressEvent(QKeyEvent* event) {
  // One key event may carry several characters (an input method, a compose sequence, a
  // character outside the BMP). The component aborts on several characters whose first is
  // not ASCII and drops a surrogate pair, so such text goes in here, as one undo step.
  const QString text = event->text();
  const bool plain = (event->modifiers() &
                      (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier;
  const bool printable = std::none_of(text.begin(), text.end(),
                                      [](QChar c) { return c.category() == QChar::Other_Control; });
  if (event->type() == QEvent::KeyPress && text.size() > 1 && plain && printable) {
    const QByteArray utf8 = text.toUtf8();
    SendScintilla(SCI_REPLACESEL, utf8.constData());
    event->accept();
    return;
  }
  QsciScintillaBase::keyPressEvent(event);
}
}  // namespace quillon
