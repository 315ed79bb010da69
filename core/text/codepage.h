#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// How a byte string in the system code page is cut into characters. Every rule that
// looks for an ASCII mark "where a character begins" steps through the text with
// CharLength, so the trailing byte of a multi-byte character never matches a mark.
enum class CodePage {
  kDoubleByte,  // GBK family: a byte of 0x80 or above and the next byte are one character.
  kUtf8,        // A character is its whole UTF-8 sequence.
};

// Bytes taken by the character that begins at text[pos]: at least 1 and never past the
// end of the text. An invalid or truncated UTF-8 sequence counts one byte at a time.
size_t CharLength(std::string_view text, size_t pos, CodePage code_page);

// The ASCII form of the full-width digit, "＋", "－" or ideographic space that begins at
// text[pos], or '\0' when the character there is none of them. *length receives the
// character's length in bytes either way.
char FullWidthToAscii(std::string_view text, size_t pos, CodePage code_page, size_t* length);

// The longest prefix of text of at most max_bytes that does not split a character.
std::string_view CutAtCharacter(std::string_view text, size_t max_bytes, CodePage code_page);

// The code page of a locale's character set name ("UTF-8", "GBK", "GB18030", ...).
// Unknown names and the C/POSIX "ANSI_X3.4-1968" give UTF-8.
CodePage CodePageForCharset(std::string_view charset);

// The code page of a locale name such as "zh_CN.GBK", "zh_CN.UTF-8@x", "C" or "POSIX".
CodePage CodePageForLocaleName(std::string_view locale_name);

// The code page of a Windows ANSI code page number (GetACP): the double-byte pages of
// Chinese, Japanese and Korean systems give the double-byte rule; 65001 and the single-byte
// pages, where no byte pairs with the next, give UTF-8.
CodePage CodePageForWindowsCodePage(unsigned code_page);

// The system code page, from the user's locale (platform code).
CodePage SystemCodePage();

// The character set of the user's locale as the system's converter names it ("GBK",
// "UTF-8"); platform code.
std::string SystemCharset();

// A UTF-8 text written in another character set.
struct Encoded {
  bool ok = true;
  std::string bytes;      // the text in the character set, when ok
  size_t bad_offset = 0;  // else: where the first character it cannot hold begins
};

// Writes utf8 in charset (platform code). A character the set cannot hold, or a byte that
// is not UTF-8, is never replaced: the result names its place instead.
Encoded EncodeUtf8(std::string_view utf8, const std::string& charset);

}  // namespace quillon
