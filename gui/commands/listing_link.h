#pragma once

namespace quillon {

class CodeStyleEdit;
class ListView;

// Makes the listing and the editor move together: the listing's current row puts the
// editor's caret at the start of the same line and scrolls it into view, and a caret moved
// in the editor selects the row of its line. Row i stands for line i, as a fill from the
// listing leaves them.
void LinkListingAndEditor(ListView* listing, CodeStyleEdit* editor);

}  // namespace quillon
