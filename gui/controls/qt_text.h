#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "text/codepage.h"

namespace quillon {

// Conversions at the control boundary between the core's byte strings in the system code
// page and Qt's strings. Bytes that the code page cannot decode become U+FFFD.
QString ToQString(std::string_view bytes, CodePage code_page);
std::string FromQString(const QString& text, CodePage code_page);

}  // namespace quillon
