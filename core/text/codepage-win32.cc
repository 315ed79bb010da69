#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/windows_text-win32.h"
#include "text/codepage.h"
#include "text/gbk_text.h"

namespace quillon {

namespace {

// The Windows code page a charset name stands for: "CP936" (as SystemCharset names it),
// "UTF-8", else the system's ANSI page.
UINT WindowsCodePage(const std::string& charset) {
  if (charset == "UTF-8" || charset == "utf-8") return CP_UTF8;
  if (charset.size() > 2 && (charset[0] == 'C' || charset[0] == 'c') &&
      (charset[1] == 'P' || charset[1] == 'p')) {
    return static_cast<UINT>(std::strtoul(charset.c_str() + 2, nullptr, 10));
  }
  return CP_ACP;
}

// utf8 written in code page cp; false when a character has no place in it (a best-fit
// look-alike or the default character does not count as the character).
bool Convert(std::string_view utf8, UINT cp, std::string* out) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (wide.empty()) {
    out->clear();
    return utf8.empty();
  }
  const int wide_size = static_cast<int>(wide.size());
  BOOL used_default = FALSE;
  const int size = ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, nullptr,
                                         0, nullptr, &used_default);
  if (size <= 0 || used_default) return false;
  out->assign(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, out->data(), size,
                        nullptr, nullptr);
  return true;
}

}  // namespace

// The system's ANSI code page: 936 on Chinese Windows, 65001 where the user chose UTF-8.
CodePage SystemCodePage() { return CodePageForWindowsCodePage(::GetACP()); }

std::string SystemCharset() {
  const UINT cp = ::GetACP();
  return cp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(cp);
}

Encoded EncodeUtf8(std::string_view utf8, const std::string& charset) {
  Encoded result;
  const UINT cp = WindowsCodePage(charset);
  if (cp == CP_UTF8) {
    if (IsValidUtf8(utf8)) {
      result.bytes = std::string(utf8);
      return result;
    }
  } else if (IsValidUtf8(utf8) && Convert(utf8, cp, &result.bytes)) {
    return result;
  }
  // Something has no place: find the first character that is not UTF-8 or that the code
  // page cannot hold.
  result.ok = false;
  result.bytes.clear();
  std::string piece;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t length = Utf8SequenceLength(utf8, pos);
    if (length == 0 || (cp != CP_UTF8 && !Convert(utf8.substr(pos, length), cp, &piece))) {
      result.bad_offset = pos;
      return result;
    }
    pos += length;
  }
  return result;
}

}  // namespace quillon
