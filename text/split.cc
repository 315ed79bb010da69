#include "text/split.h"

namespace quillon {

std::vector<std::string_view> SplitText(std::string_view text, std::string_view separator,
                                        CodePage code_page) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // Most bytes are not the separator's first byte: skip the full comparison for them.
    if (text[pos] == separator[0] && text.compare(pos, separator.size(), separator) == 0) {
      pieces.push_back(text.substr(start, pos - start));
      pos += separator.size();
      start = pos;
    } else {
      pos += CharLength(text, pos, code_page);
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace quillon
