#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The length of the well-formed UTF-8 sequence that begins at text[pos], or 0 when none
// does: a stray or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, or the end of the text. CharLength and IsValidUtf8 both read UTF-8 by it.
size_t Utf8SequenceLength(std::string_view text, size_t pos);

// True when text is a run of Utf8SequenceLength's sequences.
bool IsValidUtf8(std::string_view text);

// text read as GBK (GB18030, its superset) and written as UTF-8; nothing when it is not
// valid GBK or the system has no converter for it (platform code).
std::optional<std::string> GbkToUtf8(std::string_view text);

}  // namespace quillon
