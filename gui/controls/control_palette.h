#pragma once

#include <QPalette>

namespace quillon {

// Black text on white; without the focus the selection is drawn like plain text, so it
// stays hidden until the control has the focus again.
QPalette BlackOnWhiteHidingSelection(QPalette palette);

}  // namespace quillon
