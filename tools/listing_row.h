#pragma once

#include <array>
#include <string>

namespace quillon {

// One row of the listing: line number, address, decimal bytes, hex bytes, instruction.
// Cells are byte strings in the system code page.
struct ListingRow {
  static constexpr int kColumns = 5;
  std::array<std::string, kColumns> cells;
};

}  // namespace quillon
