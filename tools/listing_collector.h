#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/codepage.h"
#include "tools/listing_row.h"

namespace quillon {

// Turns the disassembler's output into listing rows while it still arrives, a run of whole
// lines at a time, so that reading the rows overlaps the tool's own work. The rows are
// those that ParseListing gives for the whole output.
class ListingCollector {
 public:
  // expected_rows: room made at once for so many rows (a disassembler gives at most one row
  // per byte of code), so that collecting them moves none.
  explicit ListingCollector(CodePage code_page, size_t expected_rows = 0);

  void Add(std::string_view piece);
  // The rows of everything added, a last line without its line end included.
  std::vector<ListingRow> Finish();

 private:
  void ParseLines(std::string_view lines);

  CodePage m_code_page;
  std::string m_pending;  // begins where a line begins
  std::vector<ListingRow> m_rows;
};

}  // namespace quillon
