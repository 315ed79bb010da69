/*
 * Converts GB18030 bytes, or GBK bytes where GB18030 is unavailable, to UTF-8 through UTF-16 with
 * the Windows converters. Each step is sized before it is filled.
 */
#include <windows.h>

#include <string>

#include "text/gbk_text.h"

namespace quillon {

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view text) {
  // A zero input length makes MultiByteToWideChar fail, which would read as invalid text.
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  // GB18030 is the superset; a system without its tables still has GBK's.
  UINT code_page = ::IsValidCodePage(kGb18030) ? kGb18030 : kGbk;
  const int length =
      ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes the sizing call fail on a bad or truncated sequence, such as a lone
  // "\xC4".
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  const int utf8_length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(utf8_length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), utf8_length, nullptr, nullptr);
  return out;
}

}  // namespace quillon
