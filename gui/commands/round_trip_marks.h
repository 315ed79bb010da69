#pragma once

#include <QString>

#include "tools/round_trip.h"

namespace quillon {

class CodeStyleEdit;
class ListView;

// Shows what a round-trip check found: each marked row in the listing in its colour with a
// tooltip (the bytes nasm gives, or its message), and a marker beside the same line in the
// editor; earlier marks go. Gives the status bar's text: how many rows are marked, or
// nothing when every row comes back as it is.
QString ShowRoundTripMarks(const RoundTripResult& result, ListView* listing, CodeStyleEdit* editor);

}  // namespace quillon
