#pragma once

#include <QAbstractTableModel>

#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

// The listing's rows as the core produces them; cells are turned into QStrings only when
// the view asks for a visible one, so hundreds of thousands of rows stay cheap.
class ListingModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ListingModel(CodePage code_page, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void DeleteAllRows();
  int AppendRow(std::string_view column0);
  void SetCell(int row, int column, std::string_view text);
  void ReplaceRows(std::vector<ListingRow> rows);
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  const ListingRow& Row(int row) const { return m_rows.at(static_cast<size_t>(row)); }

 private:
  CodePage m_code_page;
  std::vector<ListingRow> m_rows;
};

}  // namespace quillon
