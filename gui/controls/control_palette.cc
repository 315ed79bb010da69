/*
 * Returns the palette with black text on white in the active and inactive groups, and the inactive
 * highlight set to the same white and black.
 */
#include "controls/control_palette.h"

namespace quillon {

QPalette BlackOnWhiteHidingSelection(QPalette palette) {
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::Text, Qt::black);
  }
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  return palette;
}

}  // namespace quillon
