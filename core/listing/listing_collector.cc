#include "listing/listing_collector.h"

#include <algorithm>
#include <utility>

#include "listing/listing.h"
#include "platform/large_buffer.h"

namespace quillon {

ListingCollector::ListingCollector(CodePage code_page, size_t expected_rows, size_t batch_bytes)
    : m_code_page(code_page), m_batch_bytes(batch_bytes) {
  std::vector<ListingRow>& rows = m_listing.rows;
  rows.reserve(expected_rows);
  // Hundreds of thousands of rows: fault them in in large pages.
  AdviseLargeBuffer(rows.data(), rows.capacity() * sizeof(ListingRow));
}

void ListingCollector::Add(std::string_view piece) {
  m_pending.append(piece);
  ScanLineEnds();
  if (m_pending.size() < m_batch_bytes || m_line_end == 0) return;
  ParseLines(std::string_view(m_pending).substr(0, m_line_end));
  m_pending.erase(0, m_line_end);
  m_scan_pos -= m_line_end;
  m_line_end = 0;
}

// A line ends at a "\r\n" that begins where a character begins: the rule SplitText cuts by.
void ListingCollector::ScanLineEnds() {
  const std::string_view text = m_pending;
  size_t pos = m_scan_pos;
  if (m_code_page == CodePage::kUtf8) {
    // No byte of a UTF-8 sequence is a carriage return, so every one begins a character.
    for (size_t at; (at = text.find("\r\n", pos)) != std::string_view::npos; pos = at + 2) {
      m_line_end = at + 2;
    }
    // A carriage return at the very end may yet be followed by its line feed.
    m_scan_pos = std::max(pos, text.empty() ? size_t{0} : text.size() - 1);
    return;
  }
  // Stops before a last byte that may be the first of a character still to come.
  while (pos + 1 < text.size()) {
    if (text[pos] == '\r' && text[pos + 1] == '\n') {
      pos += 2;
      m_line_end = pos;
    } else {
      pos += CharLength(text, pos, m_code_page);
    }
  }
  m_scan_pos = pos;
}

CollectedListing ListingCollector::Finish() {
  ParseLines(m_pending);
  m_pending.clear();
  m_scan_pos = 0;
  m_line_end = 0;
  return std::move(m_listing);
}

void ListingCollector::ParseLines(std::string_view lines) {
  std::vector<ListingRow>& rows = m_listing.rows;
  const size_t first_new = rows.size();
  AppendListingRows(lines, m_code_page, &rows);
  // The editor's lines too, while the run's rows are fresh in the cache.
  for (size_t i = first_new; i < rows.size(); ++i) {
    m_listing.editor_text += rows[i].Cell(4);
    m_listing.editor_text += "\r\n";
  }
}

}  // namespace quillon
