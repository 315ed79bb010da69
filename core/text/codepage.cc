/*
 * Splits byte strings into characters under one of two rules, and maps charset, locale and Windows
 * code page names onto those rules. Utf8SequenceLength is the single UTF-8 reader: CharLength
 * falls back on it for kUtf8. CharLength in turn drives FullWidthToAscii and CutAtCharacter, so
 * every walk over a text steps by the same character boundaries. Name lookups go through
 * Normalised, so spelling variants of one charset compare equal.
 */
#include "text/codepage.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "text/gbk_text.h"

namespace quillon {

namespace {

// Lower-cases name and drops '-' and '_', so "UTF-8", "utf_8" and "utf8" all become "utf8", and
// "EUC-CN" becomes "euccn".
std::string Normalised(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;   // bounds of the second byte, which rule out overlong forms,
  unsigned char high = 0xBF;  // surrogates and values past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    // Leads C0 and C1 fall to the else branch because they could only start overlong forms. E0
    // needs a second byte of A0 or more and ED one of 9F or less, which excludes overlong
    // three-byte forms and the surrogates. F0 and F4 likewise bound four-byte forms to
    // U+10000..10FFFF.
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // pos is below text.size() here, so the subtraction cannot wrap; a sequence cut by the end of
  // the text gives 0.
  if (length > text.size() - pos) return 0;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

size_t CharLength(std::string_view text, size_t pos, CodePage code_page) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  // An invalid UTF-8 byte counts as 1, so callers always advance.
  if (code_page == CodePage::kUtf8) return std::max<size_t>(Utf8SequenceLength(text, pos), 1);
  // Under the double-byte rule any high byte takes the next byte with it, whatever that byte is; a
  // high byte that ends the text counts alone.
  return pos + 1 < text.size() ? 2 : 1;
}

char FullWidthToAscii(std::string_view text, size_t pos, CodePage code_page, size_t* length) {
  const size_t len = CharLength(text, pos, code_page);
  *length = len;
  const std::string_view ch = text.substr(pos, len);
  auto byte = [&](size_t i) { return static_cast<unsigned char>(ch[i]); };
  // GBK row A3 holds the full-width ASCII forms, with A3B0..A3B9 being the digits; A1A1 is the
  // ideographic space.
  if (code_page == CodePage::kDoubleByte) {
    if (len != 2) return '\0';
    if (byte(0) == 0xA1 && byte(1) == 0xA1) return ' ';
    if (byte(0) != 0xA3) return '\0';
    if (byte(1) >= 0xB0 && byte(1) <= 0xB9) return static_cast<char>('0' + (byte(1) - 0xB0));
    if (byte(1) == 0xAB) return '+';
    if (byte(1) == 0xAD) return '-';
    return '\0';
  }
  if (len != 3) return '\0';
  if (byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return ' ';  // U+3000
  if (byte(0) != 0xEF || byte(1) != 0xBC) return '\0';                    // U+FF00..FF3F
  if (byte(2) >= 0x90 && byte(2) <= 0x99) return static_cast<char>('0' + (byte(2) - 0x90));
  if (byte(2) == 0x8B) return '+';
  if (byte(2) == 0x8D) return '-';
  return '\0';
}

std::string_view CutAtCharacter(std::string_view text, size_t max_bytes, CodePage code_page) {
  size_t end = 0;
  // CharLength is at least 1 while end is inside the text, so the loop always advances. For
  // example, UTF-8 "a你" with max_bytes 3 stops before 你, whose end would be 4, and returns "a".
  while (end < text.size()) {
    const size_t next = end + CharLength(text, end, code_page);
    if (next > max_bytes) break;
    end = next;
  }
  return text.substr(0, end);
}

CodePage CodePageForCharset(std::string_view charset) {
  const std::string name = Normalised(charset);
  static constexpr std::string_view kDoubleByte[] = {"gbk",   "gb2312", "gb18030",   "cp936",
                                                     "euccn", "big5",   "big5hkscs", "cp950"};
  if (std::find(std::begin(kDoubleByte), std::end(kDoubleByte), name) != std::end(kDoubleByte)) {
    return CodePage::kDoubleByte;
  }
  return CodePage::kUtf8;
}

CodePage CodePageForLocaleName(std::string_view locale_name) {
  const size_t dot = locale_name.find('.');
  if (dot == std::string_view::npos) {
    // "C", "POSIX" and bare names carry no charset: Quillon treats them as UTF-8. A bare
    // Chinese name such as "zh_CN" historically means GB2312.
    return locale_name == "zh_CN" || locale_name == "zh_SG" ? CodePage::kDoubleByte
                                                            : CodePage::kUtf8;
  }
  std::string_view charset = locale_name.substr(dot + 1);
  // find gives npos when there is no '@', and substr then keeps the whole charset.
  charset = charset.substr(0, charset.find('@'));
  return CodePageForCharset(charset);
}

CodePage CodePageForWindowsCodePage(unsigned code_page) {
  switch (code_page) {
    case 932:    // Japanese (Shift JIS)
    case 936:    // Simplified Chinese (GBK)
    case 949:    // Korean
    case 950:    // Traditional Chinese (Big5)
    case 1361:   // Korean (Johab)
    case 54936:  // GB18030
      return CodePage::kDoubleByte;
    default:
      return CodePage::kUtf8;
  }
}

}  // namespace quillon
