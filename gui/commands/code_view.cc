/*
 * Pushes the colour scheme held in twelve pickers and a font chooser into a Scintilla editor that
 * runs the assembler lexer, and wires the view up at start-up. StartCodeView loads the scheme file
 * or the built-in font, sets up the lexer, routes every picker's confirmed colour to one handler
 * that calls ApplyColourScheme, and applies the scheme once. ApplyColourScheme reads slot colours
 * through PickerForSlot and sets each style with SetAsmStyle. All state lives in the controls that
 * CodeView points to, so each apply reflects them as they are at that moment.
 */
#include "commands/code_view.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArray>

#include <cstdint>

#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/route_events.h"
#include "controls/status_bar.h"
#include "platform/file_ops.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"

namespace quillon {

namespace {

using Sci = QsciScintillaBase;

// Operand-size words keep one colour whatever the scheme says.
constexpr long kOperandSizeColour = 16776960;
// Margin 0 shows line numbers and margin 1 shows symbols; the number margin starts at the editor's
// minimum width, and FitLineNumberMargin may widen it.
constexpr unsigned long kLineNumberMargin = 0;
constexpr unsigned long kSymbolMargin = 1;
constexpr long kLineNumberMarginWidth = CodeStyleEdit::kMinLineNumberMarginWidth;
constexpr long kSymbolMarginWidth = 8;

// Dereferences the picker without a check, so slot must lie in 1..kSchemeSlotCount.
int Colour(const CodeView& view, int slot) { return PickerForSlot(view, slot)->Colour(); }

}  // namespace

// Slots are 1-based and the array is 0-based: slot 1 reads pickers[0] and slot 12 reads
// pickers[11], while 0 or 13 give nullptr.
ColorPicker* PickerForSlot(const CodeView& view, int slot) {
  if (slot < 1 || slot > kSchemeSlotCount) return nullptr;
  return view.pickers[static_cast<size_t>(slot - 1)];
}

// Sets all four attributes on every call, so the result depends only on the arguments and the
// current controls, never on the style's earlier state; that is why applying twice looks the same
// as applying once.
void SetAsmStyle(const CodeView& view, int style, int fore, std::optional<int> back,
                 std::optional<std::string> font, std::optional<int> size) {
  CodeStyleEdit* editor = view.editor;
  const auto st = static_cast<unsigned long>(style);
  editor->SendScintilla(Sci::SCI_STYLESETFORE, st, static_cast<long>(fore));
  editor->SendScintilla(Sci::SCI_STYLESETBACK, st,
                        static_cast<long>(back ? *back : Colour(view, 6)));
  // The component hands face names to QFont as UTF-8, whatever its own code page.
  const std::string face =
      font ? *font : std::string(view.font_chooser->FaceName().toUtf8().constData());
  editor->SendScintilla(Sci::SCI_STYLESETFONT, static_cast<uintptr_t>(st), face.c_str());
  const int points = size ? *size : view.font_chooser->PointSize();
  // EditorPointSize sits between the chooser and the editor: sizes the editor cannot draw, such as
  // 0 or 513, reach it as 12, while the chooser keeps its own value.
  editor->SendScintilla(Sci::SCI_STYLESETSIZE, st, static_cast<long>(EditorPointSize(points)));
}

void ApplyColourScheme(const CodeView& view) {
  CodeStyleEdit* editor = view.editor;
  // Style 8 takes the fixed colour instead of a picker; the others map style 7 to slot 1, 2 to 5,
  // 4 to 4, 5 to 7, 6 to 2 and 10 to 3.
  SetAsmStyle(view, 8, kOperandSizeColour);
  SetAsmStyle(view, 7, Colour(view, 1));
  // Characters that start no token are drawn in the background colour.
  SetAsmStyle(view, 0, Colour(view, 6));
  SetAsmStyle(view, 2, Colour(view, 5));
  SetAsmStyle(view, 4, Colour(view, 4));
  SetAsmStyle(view, 5, Colour(view, 7));
  SetAsmStyle(view, 6, Colour(view, 2));
  SetAsmStyle(view, 10, Colour(view, 3));
  // Line numbers take their fore colour from slot 9 and their back colour from slot 8, in the same
  // font as the token styles.
  SetAsmStyle(view, Sci::STYLE_LINENUMBER, Colour(view, 9), Colour(view, 8));
  editor->SendScintilla(Sci::SCI_SETMARGINTYPEN, kSymbolMargin,
                        static_cast<long>(Sci::SC_MARGIN_SYMBOL));
  editor->SendScintilla(Sci::SCI_SETMARGINWIDTHN, kSymbolMargin, kSymbolMarginWidth);
  editor->SendScintilla(Sci::SCI_SETMARGINTYPEN, kLineNumberMargin,
                        static_cast<long>(Sci::SC_MARGIN_NUMBER));
  editor->SendScintilla(Sci::SCI_SETMARGINWIDTHN, kLineNumberMargin, kLineNumberMarginWidth);
  // Wider when the largest line number needs it at the scheme's font.
  editor->FitLineNumberMargin();
  // The caret takes slot 12; the 1 passed with the selection messages turns the given colours on,
  // slot 10 for selected text and slot 11 for its background.
  editor->SendScintilla(Sci::SCI_SETCARETFORE, static_cast<unsigned long>(Colour(view, 12)));
  editor->SendScintilla(Sci::SCI_SETSELFORE, 1UL, static_cast<long>(Colour(view, 10)));
  editor->SendScintilla(Sci::SCI_SETSELBACK, 1UL, static_cast<long>(Colour(view, 11)));
  // Set directly, not through SetAsmStyle, so the default style gets only the slot 6 background
  // and keeps the component's own font and size.
  editor->SendScintilla(Sci::SCI_STYLESETBACK, static_cast<unsigned long>(Sci::STYLE_DEFAULT),
                        static_cast<long>(Colour(view, 6)));
}

void StartCodeView(const CodeView& view) {
  // When no scheme loads, the pickers keep whatever they held and only the font falls back to the
  // built-in face and size.
  if (!LoadSchemeFile(view)) {
    view.font_chooser->SetFaceName(QString::fromUtf8(
        kDefaultFaceName.data(), static_cast<qsizetype>(kDefaultFaceName.size())));
    view.font_chooser->SetPointSize(kDefaultPointSize);
  }
  view.font_chooser->SetKind(CommonDlg::Kind::kFontDialog);
  ConfigureAsmLexer(view.editor);
  // The lexer belongs to the document: each document the editor shows needs it again.
  CodeStyleEdit* editor = view.editor;
  // The editor is the context object, so this connection ends when the editor does.
  QObject::connect(editor, &CodeStyleEdit::DocumentReplaced, editor,
                   [editor] { ConfigureAsmLexer(editor); });
  // Only slot 1's picker has a handler; RouteEvents forwards the other eleven to it, so one
  // restyle path serves every slot. The lambda holds its own copy of the CodeView, whose pointers
  // it shares with the caller.
  ColorPicker* registers = PickerForSlot(view, 1);
  registers->SetChangeHandler([view] {
    // A confirmed colour is a command of its own: an earlier command's message goes.
    if (view.status != nullptr) view.status->Clear();
    ApplyColourScheme(view);
  });
  for (int slot = 2; slot <= kSchemeSlotCount; ++slot)
    RouteEvents(PickerForSlot(view, slot), registers);
  // Loading sets the controls without raising events or restyling, so the first look must be
  // applied here.
  ApplyColourScheme(view);
}

}  // namespace quillon
