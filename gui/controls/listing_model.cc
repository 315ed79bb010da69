/*
 * Holds the listing's rows for ListView as a table model with a fixed number of columns. The rows
 * live in a shared vector: SharedRows hands a snapshot to a reader, and MutableRows copies the
 * vector before any change while a snapshot is still held. Display text is converted from each
 * cell through the code page on every data() call. Marks are kept sorted by row, so that MarkOf
 * can find a row's background colour and tooltip by binary search. Bulk changes reset the model,
 * while single edits send insert or dataChanged signals.
 */
#include "controls/listing_model.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <utility>

#include "controls/qt_text.h"

namespace quillon {

namespace {

// Column titles in column order, as UTF-8 literals that headerData converts.
const std::array<const char*, ListingRow::kColumns> kHeaders = {"行号", "内存地址", "机器码(DEC)",
                                                                "机器码(HEX)", "汇编代码"};

// Light enough for the black text of the listing, and apart from its white and from the
// selection's colour.
const QColor kDifferentColour(0xFF, 0xE4, 0x9C);
// The background for marks of kind kRejected; every other kind gets kDifferentColour.
const QColor kRejectedColour(0xFF, 0xC4, 0xC4);

}  // namespace

ListingModel::ListingModel(CodePage code_page, QObject* parent)
    : QAbstractTableModel(parent),
      m_code_page(code_page),
      m_rows(std::make_shared<std::vector<ListingRow>>()) {}

std::vector<ListingRow>& ListingModel::MutableRows() {
  // Copy-on-write: while a snapshot from SharedRows is held, use_count is above one and the rows
  // are copied first, so the holder's snapshot never changes. For example, after a snapshot of
  // 1000 rows, the next AppendRow copies 1000 rows and then appends; later appends, with no holder
  // left, write in place.
  if (m_rows.use_count() > 1) m_rows = std::make_shared<std::vector<ListingRow>>(*m_rows);
  return *m_rows;
}

int ListingModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows, and a valid parent has none.
  return parent.isValid() ? 0 : RowCount();
}

int ListingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ListingRow::kColumns;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty value rather than indexing past the vector.
  if (!index.isValid() || index.row() >= RowCount()) return {};
  if (role == Qt::DisplayRole) {
    return ToQString((*m_rows)[static_cast<size_t>(index.row())].Cell(index.column()), m_code_page);
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  // Both roles go through MarkOf; a row without a mark gets an empty value and so the view's
  // default background and no tooltip.
  if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
    const ListingMark* mark = MarkOf(index.row());
    if (!mark) return {};
    if (role == Qt::ToolTipRole) return mark->tooltip;
    return mark->kind == ListingMark::Kind::kRejected ? kRejectedColour : kDifferentColour;
  }
  return {};
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers have text; the view hides the vertical header.
  if (orientation != Qt::Horizontal || section < 0 || section >= ListingRow::kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kHeaders[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Not editable, which matches the view's NoEditTriggers.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ListingModel::DeleteAllRows() {
  beginResetModel();
  // A new vector rather than clear(), so that a reader's snapshot keeps its rows. The marks go
  // too, since the rows they named are gone.
  m_rows = std::make_shared<std::vector<ListingRow>>();
  m_marks.clear();
  endResetModel();
}

int ListingModel::AppendRow(std::string_view column0) {
  // The new row's index is the count before the insert, which is also the value returned.
  const int row = RowCount();
  beginInsertRows(QModelIndex(), row, row);
  MutableRows().emplace_back().SetCell(0, column0);
  endInsertRows();
  return row;
}

void ListingModel::SetCell(int row, int column, std::string_view text) {
  // A cell out of range is ignored without a signal.
  if (row < 0 || row >= RowCount() || column < 0 || column >= ListingRow::kColumns) return;
  MutableRows()[static_cast<size_t>(row)].SetCell(column, text);
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListingModel::ReplaceRows(std::vector<ListingRow> rows) {
  beginResetModel();
  // Marks are cleared here as well, so marks for the new rows must be set after this call.
  m_rows = std::make_shared<std::vector<ListingRow>>(std::move(rows));
  m_marks.clear();
  endResetModel();
}

void ListingModel::SetMarks(std::vector<ListingMark> marks) {
  // Marks for rows that do not exist are dropped. The stable sort keeps the given order among
  // marks on the same row, and MarkOf's lower_bound returns the first of them. For example, marks
  // for row 4 given as rejected and then different make row 4 show the rejected colour.
  std::erase_if(marks, [this](const ListingMark& m) { return m.row < 0 || m.row >= RowCount(); });
  std::stable_sort(marks.begin(), marks.end(),
                   [](const ListingMark& a, const ListingMark& b) { return a.row < b.row; });
  const bool had_marks = !m_marks.empty();
  m_marks = std::move(marks);
  // One signal over the whole table, and only when there were marks before or there are marks now;
  // an empty table sends none.
  if (RowCount() > 0 && (had_marks || !m_marks.empty())) {
    emit dataChanged(index(0, 0), index(RowCount() - 1, ListingRow::kColumns - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
  }
}

const ListingMark* ListingModel::MarkOf(int row) const {
  // Binary search over m_marks; this depends on the sort by row that SetMarks keeps.
  const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), row,
                                   [](const ListingMark& m, int r) { return m.row < r; });
  return it != m_marks.end() && it->row == row ? &*it : nullptr;
}

}  // namespace quillon
