#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// text read as GBK (GB18030, its superset) and written as UTF-8; nothing when it is not
// valid GBK or the system has no converter for it (platform code).
std::optional<std::string> GbkToUtf8(std::string_view text);

}  // namespace quillon
