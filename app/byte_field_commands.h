#pragma once

#include "text/codepage.h"

namespace quillon {

class EditBox;

// The byte field's own commands, bound to 按钮10, 按钮11 and 按钮12.

// Rewrites the field in the other notation: a decimal byte set becomes hex text, anything
// else is read as hex text and becomes a decimal byte set.
void ConvertBase(EditBox& field, CodePage code_page);

// Puts exactly the field's text on the clipboard, also when it is empty.
void CopyBytesText(const EditBox& field);

// Empties the field.
void ClearBytesText(EditBox& field);

}  // namespace quillon
