/*
 * Writes the scheme text from twelve colours and a font, and reads such text back into a
 * ParsedScheme, straight or after unpacking a block. Writing joins the colours with commas, then
 * adds "\r\n" and "face,size". Reading splits on those same separators under the code page's
 * character rules. Colour slots the text lacks stay unset, and a missing second line or size falls
 * back to the built-in font.
 */
#include "scheme/scheme.h"

#include <cstdio>
#include <vector>

#include "bytes/byte_notation.h"
#include "scheme/scheme_block.h"
#include "text/gbk_text.h"
#include "text/split.h"

namespace quillon {

SchemeColours DefaultSchemeColours() {
  SchemeColours colours{};
  for (size_t i = 0; i < kSchemeSlots.size(); ++i) colours[i] = kSchemeSlots[i].default_colour;
  return colours;
}

std::string SchemeText(const SchemeColours& colours, std::string_view face_name, int point_size) {
  std::string text;
  char number[16];
  for (size_t i = 0; i < colours.size(); ++i) {
    // %d writes the value signed, so a colour of -1 comes out as "-1". Sixteen bytes hold any
    // 32-bit int with its sign and terminator.
    std::snprintf(number, sizeof number, "%d", colours[i]);
    text += number;
    if (i + 1 < colours.size()) text += ',';
  }
  text += "\r\n";
  text += face_name;
  text += ',';
  std::snprintf(number, sizeof number, "%d", point_size);
  text += number;
  return text;
}

std::string DefaultSchemeText() {
  return SchemeText(DefaultSchemeColours(), kDefaultFaceName, kDefaultPointSize);
}

namespace {

std::string FaceNameFromFile(std::string_view field, CodePage code_page) {
  std::string name(field);
  // A face name that is valid UTF-8 is kept. Otherwise GBK conversion is tried, and if it fails
  // the raw bytes stay.
  if (code_page == CodePage::kUtf8 && !IsValidUtf8(name)) {
    // Written on a Chinese Windows machine: the system code page there is GBK.
    if (std::optional<std::string> converted = GbkToUtf8(name)) name = *std::move(converted);
  }
  // The cut comes after conversion, so a GBK name whose characters grow from 2 to 3 bytes is
  // measured at its converted length.
  return std::string(CutAtCharacter(name, kMaxFaceNameBytes, code_page));
}

}  // namespace

std::optional<ParsedScheme> ParseSchemeText(std::string_view text, CodePage code_page) {
  // Everything from the first zero byte on is dropped. A zero byte at the very start leaves empty
  // text and so no scheme.
  text = text.substr(0, text.find('\0'));
  const std::vector<std::string_view> lines = SplitText(text, "\r\n", code_page);
  if (lines.empty()) return std::nullopt;

  ParsedScheme scheme;
  const std::vector<std::string_view> colour_fields = SplitText(lines[0], ",", code_page);
  const std::vector<std::string_view> font_fields =
      lines.size() >= 2 ? SplitText(lines[1], ",", code_page) : std::vector<std::string_view>{};
  if (colour_fields.empty() && font_fields.empty()) return std::nullopt;

  for (size_t i = 0; i < colour_fields.size() && i < scheme.colours.size(); ++i) {
    // Worked: -1 masks to 16777215 and 305419896 (0x12345678) masks to 0x345678.
    scheme.colours[i] = ParseDecimalElement(colour_fields[i], code_page) & 0xFFFFFF;
  }
  scheme.face_name = font_fields.empty() ? std::string(kDefaultFaceName)
                                         : FaceNameFromFile(font_fields[0], code_page);
  if (font_fields.size() >= 2) {
    const int32_t size = ParseDecimalElement(font_fields[1], code_page);
    scheme.point_size = size < 0 ? 0 : size;
  }
  return scheme;
}

std::optional<ParsedScheme> SchemeFromBlock(std::string_view block, CodePage code_page) {
  if (block.empty()) return std::nullopt;
  return ParseSchemeText(UnpackSchemeBlock(block), code_page);
}

}  // namespace quillon
