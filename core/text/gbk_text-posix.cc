/*
 * Converts GB18030 bytes to UTF-8 with iconv, 256 output bytes at a time. An empty text gives an
 * empty string once the converter opens.
 */
#include <errno.h>
#include <iconv.h>

#include <string>

#include "text/gbk_text.h"

namespace quillon {

std::optional<std::string> GbkToUtf8(std::string_view text) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  // iconv takes a non-const char**, so the input is copied.
  std::string input(text);
  char* in_ptr = input.data();
  size_t in_left = input.size();
  char buffer[256];
  bool ok = true;
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, sizeof buffer - out_left);
    // E2BIG only means the buffer filled: its bytes are kept and the loop runs again.
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;  // an invalid or truncated sequence
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace quillon
