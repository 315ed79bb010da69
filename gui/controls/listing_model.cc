#include "controls/listing_model.h"

#include <array>
#include <utility>

#include "controls/qt_text.h"

namespace quillon {

namespace {

const std::array<const char*, ListingRow::kColumns> kHeaders = {"行号", "内存地址", "机器码(DEC)",
                                                                "机器码(HEX)", "汇编代码"};

}  // namespace

ListingModel::ListingModel(CodePage code_page, QObject* parent)
    : QAbstractTableModel(parent), m_code_page(code_page) {}

int ListingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int ListingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ListingRow::kColumns;
}

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCount()) return {};
  if (role == Qt::DisplayRole) {
    return ToQString(m_rows[static_cast<size_t>(index.row())].Cell(index.column()), m_code_page);
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ListingRow::kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kHeaders[section]);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ListingModel::DeleteAllRows() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

int ListingModel::AppendRow(std::string_view column0) {
  const int row = RowCount();
  beginInsertRows(QModelIndex(), row, row);
  m_rows.emplace_back().SetCell(0, column0);
  endInsertRows();
  return row;
}

void ListingModel::SetCell(int row, int column, std::string_view text) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ListingRow::kColumns) return;
  m_rows[static_cast<size_t>(row)].SetCell(column, text);
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListingModel::ReplaceRows(std::vector<ListingRow> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

}  // namespace quillon
