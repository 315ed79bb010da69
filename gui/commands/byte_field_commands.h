#pragma once

#include <QString>

#include "commands/status_texts.h"
#include "text/codepage.h"

namespace quillon {

class EditBox;
class StatusBar;

// The byte field's own commands, bound to 按钮10, 按钮11 and 按钮12.

// Rewrites the field in the other notation: a byte set becomes hex text with two digits per
// byte, hex text becomes a byte set, as one undo step of the field. A text that stands for
// no bytes is left as it is and the status bar says what is wrong with it; otherwise the
// status bar is cleared.
void ConvertBase(EditBox& field, StatusBar& status, CodePage code_page);

// Puts exactly the field's text on the clipboard, also when it is empty.
void CopyBytesText(const EditBox& field);

// Empties the field, as one undo step of the field.
void ClearBytesText(EditBox& field);

}  // namespace quillon
