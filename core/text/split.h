#pragma once

#include <string_view>
#include <vector>

#include "text/codepage.h"

namespace quillon {

// Cuts text at every occurrence of separator that begins where a character begins.
// An empty text gives no pieces; a leading separator and two adjacent separators give
// empty pieces; a trailing separator adds no empty last piece. The pieces view text.
std::vector<std::string_view> SplitText(std::string_view text, std::string_view separator,
                                        CodePage code_page);

}  // namespace quillon
