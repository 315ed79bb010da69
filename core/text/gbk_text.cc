/*
 * Steps through text by Utf8SequenceLength; a single zero step means invalid, and an empty text is
 * valid.
 */
#include "text/gbk_text.h"

namespace quillon {

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace quillon
