#include <windows.h>

#include "text/codepage.h"

namespace quillon {

// The system's ANSI code page: 936 on Chinese Windows, 65001 where the user chose UTF-8.
CodePage SystemCodePage() { return CodePageForWindowsCodePage(::GetACP()); }

}  // namespace quillon
