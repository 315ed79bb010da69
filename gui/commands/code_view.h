#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/codepage.h"

class QWidget;

namespace quillon {

class CodeStyleEdit;
class ColorPicker;
class CommonDlg;
class StatusBar;

// The controls that hold and show the editor's colour scheme. The live scheme is what
// the twelve pickers and the font chooser hold; nothing keeps a copy.
struct CodeView {
  CodeStyleEdit* editor = nullptr;
  std::array<ColorPicker*, 12> pickers{};  // slot 1..12 order
  CommonDlg* font_chooser = nullptr;
  StatusBar* status = nullptr;
  QWidget* dialog_parent = nullptr;
  std::string scheme_path;  // "data.dsn" relative to the current directory in the program
  CodePage code_page = CodePage::kUtf8;
};

// The picker of slot 1..12; nullptr for any other slot.
ColorPicker* PickerForSlot(const CodeView& view, int slot);

// Selects the assembler lexer and fills its keyword lists. Run once.
void ConfigureAsmLexer(CodeStyleEdit* editor);

// Sets one style's fore and back colour, face and size. Omitted values come from the
// picker 背景颜色 and the font chooser; a given font is a face name in UTF-8, the form the
// component takes whatever its code page.
void SetAsmStyle(const CodeView& view, int style, int fore, std::optional<int> back = {},
                 std::optional<std::string> font = {}, std::optional<int> size = {});

// Pushes the pickers' colours and the chooser's font into the editor: nine styles, the
// two margins, caret, selection and the default style's background. Styles the scheme
// does not name keep the editor's own defaults.
void ApplyColourScheme(const CodeView& view);

// Sets the pickers and the font chooser from a scheme block without raising any picker
// event and without restyling the editor. False, with nothing changed, when the block is
// empty or holds no scheme (damaged or foreign content); the caller falls back.
bool LoadScheme(const CodeView& view, std::string_view block);

// The most bytes read from the scheme file. A saved scheme is about a hundred bytes (twelve
// colours, a face name of at most 31 bytes and a size), so anything near this bound is not
// a scheme, and a file without end (a link to a device) is never read whole.
inline constexpr size_t kMaxSchemeFileBytes = size_t{1} << 20;

// Loads the scheme file into the pickers and the font chooser. False when no scheme was
// loaded; when the file exists but gives no scheme the status bar says why, and a later
// load that succeeds, or finds no file, takes that report away.
bool LoadSchemeFile(const CodeView& view);

// The handlers of 按钮3, 按钮5, 按钮4 and 按钮1.
void SaveScheme(const CodeView& view);
void RevertScheme(const CodeView& view);
void RestoreDefaultScheme(const CodeView& view);
void ChooseEditorFont(const CodeView& view);

// The code view's start-up: load the scheme file (else the built-in font), make the font
// chooser a font dialog, configure the lexer, send every picker's change event to 寄存器's
// handler, which is ApplyColourScheme, and apply the scheme.
void StartCodeView(const CodeView& view);

}  // namespace quillon
