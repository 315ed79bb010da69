#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

// The listing of a whole output: its rows and the editor's text for them.
struct CollectedListing {
  std::vector<ListingRow> rows;
  std::string editor_text;  // ListingEditorText(rows)
};

// Turns the disassembler's output into listing rows while it still arrives, a run of whole
// lines at a time, so that reading the rows overlaps the tool's own work. The rows are
// those that ParseListing gives for the whole output.
class ListingCollector {
 public:
  // Lines are parsed in runs of about this many bytes: few enough runs that each costs
  // little more than its lines, and a short wait for the last one.
  static constexpr size_t kBatchBytes = size_t{1} << 20;

  // expected_rows: room made at once for so many rows (a disassembler gives at most one row
  // per byte of code), so that collecting them moves none.
  explicit ListingCollector(CodePage code_page, size_t expected_rows = 0,
                            size_t batch_bytes = kBatchBytes);

  void Add(std::string_view piece);
  // Rows read so far; the lines of the last run wait for Finish or for more output.
  size_t RowCount() const { return m_listing.rows.size(); }
  // The rows of everything added, a last line without its line end included.
  CollectedListing Finish();

 private:
  void ParseLines(std::string_view lines);
  // Finds the line ends in what was added since the last call, each byte looked at once.
  void ScanLineEnds();

  CodePage m_code_page;
  size_t m_batch_bytes;
  std::string m_pending;  // begins where a line begins
  size_t m_scan_pos = 0;  // m_pending is scanned up to here, a place where a character begins
  size_t m_line_end = 0;  // end of the last "\r\n" found in m_pending, or 0
  CollectedListing m_listing;
};

}  // namespace quillon
