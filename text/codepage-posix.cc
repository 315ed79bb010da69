#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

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

}  // namespace quillon
