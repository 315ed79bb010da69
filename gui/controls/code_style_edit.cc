#include "controls/code_style_edit.h"

#include <QAction>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The component's interface for filling a document from another thread, declared as in its
// ILoader.h, which the Qt port does not install: the same name (so that it is the same
// type to the component and to the sanitizers' type checks) and the same three virtual
// functions in the same order. SCI_CREATELOADER hands one out; ConvertToDocument gives the
// document it filled.
class ILoader {
 public:
  virtual int Release() = 0;
  virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
  virtual void* ConvertToDocument() = 0;

 protected:
  ~ILoader() = default;
};

namespace quillon {

LoadedDocument::~LoadedDocument() {
  if (m_loader) m_loader->Release();
}

LoadedDocument::LoadedDocument(LoadedDocument&& other) noexcept
    : m_loader(std::exchange(other.m_loader, nullptr)), m_ok(other.m_ok) {}

LoadedDocument& LoadedDocument::operator=(LoadedDocument&& other) noexcept {
  if (this != &other) {
    if (m_loader) m_loader->Release();
    m_loader = std::exchange(other.m_loader, nullptr);
    m_ok = other.m_ok;
  }
  return *this;
}

bool LoadedDocument::Append(std::string_view text) {
  if (!Usable()) return false;
  // SC_STATUS_OK is 0; anything else is a failure to take the text.
  if (!text.empty() &&
      m_loader->AddData(text.data(), static_cast<std::ptrdiff_t>(text.size())) != 0) {
    m_ok = false;
    return false;
  }
  return true;
}

void* LoadedDocument::TakeDocument() {
  if (!Usable()) return nullptr;
  return std::exchange(m_loader, nullptr)->ConvertToDocument();
}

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
  // An edit ends the way forward to a document that an undo left, as it ends the
  // component's own redo steps.
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type) {
    if ((type & SC_PERFORMED_USER) != 0 && (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) != 0) {
      DropRedoDocuments();
    }
  });
}

CodeStyleEdit::~CodeStyleEdit() {
  for (const KeptDocument& kept : m_undo_documents) ReleaseDocument(kept.document);
  DropRedoDocuments();
}

LoadedDocument CodeStyleEdit::NewDocument() {
  if (!m_loader_factory) m_loader_factory = std::make_unique<QsciScintillaBase>();
  auto* loader = reinterpret_cast<ILoader*>(m_loader_factory->SendScintilla(
      SCI_CREATELOADER, 0UL, static_cast<long>(SC_DOCUMENTOPTION_DEFAULT)));
  return LoadedDocument(loader);
}

void CodeStyleEdit::ReplaceDocument(LoadedDocument document, size_t undo_budget) {
  void* shown = document.TakeDocument();
  if (shown == nullptr) return;
  const size_t weight = Weight();
  if (m_undo_weight + weight > undo_budget) {
    for (const KeptDocument& kept : m_undo_documents) ReleaseDocument(kept.document);
    m_undo_documents.clear();
    m_undo_weight = 0;
  }
  DropRedoDocuments();
  m_undo_documents.push_back({HoldCurrentDocument(), weight, 0});
  m_undo_weight += weight;
  Show(shown);
  ReleaseDocument(shown);
}

void CodeStyleEdit::Undo() {
  if (SendScintilla(SCI_CANUNDO) != 0) {
    SendScintilla(SCI_UNDO);
    ++m_undos;
    return;
  }
  if (m_undo_documents.empty()) return;
  const KeptDocument previous = m_undo_documents.back();
  m_undo_documents.pop_back();
  m_undo_weight -= previous.weight;
  m_redo_documents.push_back({HoldCurrentDocument(), Weight(), m_undos});
  m_undos = 0;
  Show(previous.document);
  ReleaseDocument(previous.document);
}

void CodeStyleEdit::Redo() {
  if (m_redo_documents.empty() || m_undos > 0) {
    SendScintilla(SCI_REDO);
    if (m_undos > 0) --m_undos;
    return;
  }
  const KeptDocument next = m_redo_documents.back();
  m_redo_documents.pop_back();
  const size_t weight = Weight();
  m_undo_documents.push_back({HoldCurrentDocument(), weight, 0});
  m_undo_weight += weight;
  m_undos = next.undos;
  Show(next.document);
  ReleaseDocument(next.document);
}

bool CodeStyleEdit::CanUndo() const {
  return SendScintilla(SCI_CANUNDO) != 0 || !m_undo_documents.empty();
}

bool CodeStyleEdit::CanRedo() const {
  return SendScintilla(SCI_CANREDO) != 0 || !m_redo_documents.empty();
}

void CodeStyleEdit::Show(void* document) {
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  // Kept by the document, not the view. A loaded document comes without undo collection.
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_SETCODEPAGE, static_cast<long>(SC_CP_UTF8));
  SendScintilla(SCI_SETEOLMODE, static_cast<long>(SC_EOL_CRLF));
  FitLineNumberMargin();
  // Line 1 from its first column: a long line shown before must not leave the view
  // scrolled far to the right of this text.
  SendScintilla(SCI_GOTOPOS, 0UL);
  SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
  SendScintilla(SCI_SETXOFFSET, 0UL);
  emit DocumentReplaced();
}

void* CodeStyleEdit::HoldCurrentDocument() {
  void* document = reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER));
  SendScintilla(SCI_ADDREFDOCUMENT, 0UL, document);
  return document;
}

void CodeStyleEdit::ReleaseDocument(void* document) {
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
}

void CodeStyleEdit::DropRedoDocuments() {
  for (const KeptDocument& kept : m_redo_documents) ReleaseDocument(kept.document);
  m_redo_documents.clear();
  m_undos = 0;
}

size_t CodeStyleEdit::Weight() const {
  return 2 * static_cast<size_t>(std::max(0L, SendScintilla(SCI_GETLENGTH)));
}

void CodeStyleEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The component's own menu would undo inside the shown document only. Same entries, same
  // words (translated as the component's are), same rules for what is enabled.
  const auto text = [](const char* words) {
    return QCoreApplication::translate("ContextMenu", words);
  };
  const bool writable = SendScintilla(SCI_GETREADONLY) == 0;
  const bool selected = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const char* words, bool enabled, auto run) {
    QAction* action = menu->addAction(text(words));
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, run);
  };
  add("Undo", writable && CanUndo(), [this] { Undo(); });
  add("Redo", writable && CanRedo(), [this] { Redo(); });
  menu->addSeparator();
  add("Cut", writable && selected, [this] { SendScintilla(SCI_CUT); });
  add("Copy", selected, [this] { SendScintilla(SCI_COPY); });
  add("Paste", writable && SendScintilla(SCI_CANPASTE) != 0, [this] { SendScintilla(SCI_PASTE); });
  add("Delete", writable && selected, [this] { SendScintilla(SCI_CLEAR); });
  menu->addSeparator();
  add("Select All", true, [this] { SendScintilla(SCI_SELECTALL); });
  menu->popup(event->globalPos());
  event->accept();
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
  // The component's undo keys, taken here so that undo can go back past a replaced
  // document.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if ((event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier) ||
      (event->key() == Qt::Key_Backspace && modifiers == Qt::AltModifier)) {
    Undo();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier) {
    Redo();
    event->accept();
    return;
  }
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
