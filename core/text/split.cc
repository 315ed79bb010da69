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
  const auto first = static_cast<unsigned char>(separator[0]);
  if (code_page == CodePage::kUtf8 && first < 0x80) {
    // No byte of a multi-byte UTF-8 character is ASCII, so an ASCII separator found
    // anywhere begins a character: a plain search is exact, and fast on long texts.
    for (size_t hit; (hit = text.find(separator, start)) != std::string_view::npos;
         start = hit + separator.size()) {
      pieces.push_back(text.substr(start, hit - start));
    }
  } else {
    size_t pos = 0;
    while (pos < text.size()) {
      const auto c = static_cast<unsigned char>(text[pos]);
      if (c == first && text.compare(pos, separator.size(), separator) == 0) {
        pieces.push_back(text.substr(start, pos - start));
        pos += separator.size();
        start = pos;
      } else {
        pos += c < 0x80 ? 1 : CharLength(text, pos, code_page);
      }
    }
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace quillon
