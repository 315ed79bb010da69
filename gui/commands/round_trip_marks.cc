/*
 * Turns a round-trip check's result into marks. Each row that nasm rejected, or that came back
 * with other bytes, gets a kind and tooltip in the listing and a marker on the same editor line.
 * Editor markers are cleared first and the listing's marks are replaced as a whole, so a failed or
 * empty result leaves no marks.
 */
#include "commands/round_trip_marks.h"

#include <utility>
#include <vector>

#include "commands/status_texts.h"
#include "controls/code_style_edit.h"
#include "controls/list_view.h"

namespace quillon {

namespace {

// Bytes as upper-case two-digit hex joined by spaces; for example, bytes 0x01 and 0xD8 give "01
// D8".
QString HexBytes(const std::string& bytes) {
  QString text;
  for (const unsigned char b : bytes) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  }
  return text;
}

}  // namespace

QString ShowRoundTripMarks(const RoundTripResult& result, ListView* listing,
                           CodeStyleEdit* editor) {
  std::vector<ListingMark> marks;
  editor->ClearLineMarks();
  if (result.failure == RoundTripFailure::kNone) {
    marks.reserve(result.marks.size());
    for (const RoundTripMark& found : result.marks) {
      ListingMark mark;
      mark.row = static_cast<int>(found.row);
      if (found.verdict == RoundTripVerdict::kRejected) {
        mark.kind = ListingMark::Kind::kRejected;
        mark.tooltip =
            QStringLiteral("nasm 无法汇编此行：%1").arg(QString::fromLocal8Bit(found.message));
      } else {
        mark.kind = ListingMark::Kind::kDifferent;
        mark.tooltip = found.bytes.empty()
                           ? QStringLiteral("重新汇编后没有字节")
                           : QStringLiteral("重新汇编后字节为：%1").arg(HexBytes(found.bytes));
      }
      editor->MarkLine(mark.row);
      marks.push_back(std::move(mark));
    }
  }
  const size_t count = marks.size();
  listing->SetMarks(std::move(marks));
  if (count == 0) return {};
  return RoundTripMarksText(count);
}

}  // namespace quillon
