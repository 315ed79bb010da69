#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace quillon {

// The twelve colours of the editor's scheme. Colours are 0x00BBGGRR, the form the editor
// component's colour messages take.
inline constexpr int kSchemeSlotCount = 12;

struct SchemeSlot {
  int slot;                 // 1..12, the order of the colours in the scheme text
  std::string_view picker;  // objectName of the colour picker bound to the slot (UTF-8)
  int default_colour;       // the built-in scheme's colour, also the picker's initial colour
};

inline constexpr std::array<SchemeSlot, kSchemeSlotCount> kSchemeSlots = {{
    {1, "寄存器", 65535},
    {2, "基础指令", 65280},
    {3, "跳转指令", 33023},
    {4, "标点符号", 8429696},
    {5, "数字常量", 16711935},
    {6, "背景颜色", 2499614},
    {7, "代码错误", 255},
    {8, "行号背景", 2499614},
    {9, "行号编号", 8421504},
    {10, "文本前景", 16777215},
    {11, "文本背景", 16744576},
    {12, "光标颜色", 16776960},
}};

inline constexpr std::string_view kDefaultFaceName = "Fixedsys";
inline constexpr int kDefaultPointSize = 12;

// The font chooser takes face names of at most this many bytes.
inline constexpr size_t kMaxFaceNameBytes = 31;

// The largest size the font dialog offers.
inline constexpr int kMaxEditorPointSize = 512;

// The size the editor draws a scheme's point size at. A size of 0 (what a negative size in
// the file reads as) would draw text a few pixels high, and one past what the font dialog
// offers cannot fit on the screen; both are drawn at the built-in 12 points instead. The
// scheme itself keeps the size it holds.
inline constexpr int EditorPointSize(int point_size) {
  return point_size >= 1 && point_size <= kMaxEditorPointSize ? point_size : kDefaultPointSize;
}

using SchemeColours = std::array<int, kSchemeSlotCount>;

SchemeColours DefaultSchemeColours();

// The scheme as text: the twelve colours as signed decimals joined by ",", "\r\n", then
// "face,size". No line break at the end.
std::string SchemeText(const SchemeColours& colours, std::string_view face_name, int point_size);

// SchemeText of the built-in scheme (102 bytes).
std::string DefaultSchemeText();

// What a scheme text sets. Colours absent from the text stay unset so that the pickers of
// those slots keep what they hold.
struct ParsedScheme {
  std::array<std::optional<int>, kSchemeSlotCount> colours;
  std::string face_name;
  int point_size = kDefaultPointSize;
};

// Reads an unpacked scheme text (it ends at its first zero byte, if any):
//  - line 1: up to twelve colour fields read leniently; fields past the twelfth are ignored;
//    each value keeps its low 24 bits, the only part a colour has;
//  - line 2: "face,size"; the face name is taken as it stands, cut to 31 bytes at a character
//    boundary; a negative size reads as 0;
//  - no line 2, or a line 2 without a size: the missing part is the built-in font's, so a
//    scheme always names a usable font;
//  - further fields and lines are ignored.
// Text that yields neither a colour field nor a font line (empty, damaged, foreign) gives
// nothing: the caller keeps its scheme and falls back as for a missing file.
// On a UTF-8 system a face name that is not valid UTF-8 is read as GBK, the code page the
// file was written in on a Chinese Windows machine.
std::optional<ParsedScheme> ParseSchemeText(std::string_view text, CodePage code_page);

// The scheme a block holds: UnpackSchemeBlock, then ParseSchemeText. An empty block, one
// that does not unpack, and one whose text gives nothing all give nothing.
std::optional<ParsedScheme> SchemeFromBlock(std::string_view block, CodePage code_page);

}  // namespace quillon
