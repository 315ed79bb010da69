#include "tools/listing_collector.h"

#include <iterator>
#include <utility>

#include "tools/listing.h"

namespace quillon {

namespace {

// Lines are parsed in runs of about this many bytes: large enough that a run costs little
// more than its lines, small enough to keep pace with the tool.
constexpr size_t kBatchBytes = size_t{64} << 10;

// The length of text up to and including its last "\r\n" that begins where a character
// begins (the rule SplitText cuts by); 0 when it holds none. text begins a character.
size_t EndOfLastLine(std::string_view text, CodePage code_page) {
  if (code_page == CodePage::kUtf8) {
    // No byte of a UTF-8 sequence is a carriage return, so every one begins a character.
    const size_t at = text.rfind("\r\n");
    return at == std::string_view::npos ? 0 : at + 2;
  }
  size_t end = 0;
  for (size_t pos = 0; pos + 1 < text.size();) {
    if (text[pos] == '\r' && text[pos + 1] == '\n') {
      end = pos + 2;
      pos += 2;
      continue;
    }
    pos += CharLength(text, pos, code_page);
  }
  return end;
}

}  // namespace

ListingCollector::ListingCollector(CodePage code_page, size_t expected_rows)
    : m_code_page(code_page) {
  m_rows.reserve(expected_rows);
}

void ListingCollector::Add(std::string_view piece) {
  m_pending.append(piece);
  if (m_pending.size() < kBatchBytes) return;
  const size_t end = EndOfLastLine(m_pending, m_code_page);
  if (end == 0) return;
  ParseLines(std::string_view(m_pending).substr(0, end));
  m_pending.erase(0, end);
}

std::vector<ListingRow> ListingCollector::Finish() {
  ParseLines(m_pending);
  m_pending.clear();
  return std::move(m_rows);
}

void ListingCollector::ParseLines(std::string_view lines) {
  std::vector<ListingRow> rows = ParseListing(lines, m_code_page);
  // Each run is numbered from 1; the rows go on from those before them.
  if (size_t number = m_rows.size(); number > 0) {
    for (ListingRow& row : rows) row.cells[0] = std::to_string(++number);
  }
  m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                std::make_move_iterator(rows.end()));
}

}  // namespace quillon
