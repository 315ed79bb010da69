#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

// One row of the listing: line number, address, decimal bytes, hex bytes, instruction.
// Cells are byte strings in the system code page. A listing may hold hundreds of thousands
// of rows, so the five cells share one string, back to back: a row costs one allocation
// (none when short) and 48 bytes besides its text.
class ListingRow {
 public:
  static constexpr int kColumns = 5;
  using Cells = std::array<std::string_view, kColumns>;

  ListingRow() = default;
  ListingRow(const Cells& cells) { Assign(cells); }  // NOLINT: rows are written as lists

  // column is 0 to kColumns - 1.
  std::string_view Cell(int column) const {
    const uint32_t begin = column == 0 ? 0 : m_ends[column - 1];
    const uint32_t end =
        column == kColumns - 1 ? static_cast<uint32_t>(m_text.size()) : m_ends[column];
    return std::string_view(m_text).substr(begin, end - begin);
  }

  void SetCell(int column, std::string_view text) {
    Cells cells;
    for (int c = 0; c < kColumns; ++c) cells[c] = c == column ? text : Cell(c);
    Assign(cells);
  }

  // Sets every cell at once; the views may point into this row.
  void Assign(const Cells& cells) {
    size_t size = 0;
    for (std::string_view cell : cells) size += cell.size();
    std::string text;
    text.reserve(size);
    std::array<uint32_t, kColumns - 1> ends;
    for (int c = 0; c < kColumns; ++c) {
      text.append(cells[c]);
      if (c < kColumns - 1) ends[c] = static_cast<uint32_t>(text.size());
    }
    m_text = std::move(text);
    m_ends = ends;
  }

 private:
  std::string m_text;
  std::array<uint32_t, kColumns - 1> m_ends{};  // where cells 0 to 3 end in m_text
};

}  // namespace quillon
