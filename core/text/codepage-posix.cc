#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "text/codepage.h"

namespace quillon {

CodePage SystemCodePage() {
  // newlocale reads LC_ALL, LC_CTYPE and LANG the way setlocale(LC_CTYPE, "") would,
  // without changing the process's own locale.
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    const CodePage code_page = CodePageForCharset(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return code_page;
  }
  // The named locale is not installed: judge by its name.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return CodePageForLocaleName(value);
  }
  return CodePage::kUtf8;
}

std::string SystemCharset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    std::string charset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return charset;
  }
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value == nullptr || *value == '\0') continue;
    std::string_view name = value;
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    name = name.substr(dot + 1);
    return std::string(name.substr(0, name.find('@')));
  }
  return SystemCodePage() == CodePage::kDoubleByte ? "GBK" : "UTF-8";
}

Encoded EncodeUtf8(std::string_view utf8, const std::string& charset) {
  Encoded result;
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.ok = false;
    return result;
  }
  std::string input(utf8);
  char* in = input.data();
  size_t in_left = input.size();
  char buffer[4096];
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof buffer;
    const size_t converted = iconv(cd, &in, &in_left, &out, &out_left);
    result.bytes.append(buffer, sizeof buffer - out_left);
    if (converted == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ: a character the set cannot hold or a byte that is not UTF-8; EINVAL: a
      // sequence cut short at the end.
      result.ok = false;
      result.bad_offset = static_cast<size_t>(in - input.data());
      result.bytes.clear();
      break;
    }
  }
  iconv_close(cd);
  return result;
}

}  // namespace quillon
