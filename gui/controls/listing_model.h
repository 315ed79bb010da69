#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

// A listing row that does not assemble back to its bytes: shown in its own colour, with a
// tooltip that says why.
struct ListingMark {
  enum class Kind { kDifferent, kRejected };
  int row = 0;
  Kind kind = Kind::kDifferent;
  QString tooltip;
};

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
  int RowCount() const { return static_cast<int>(m_rows->size()); }
  const ListingRow& Row(int row) const { return m_rows->at(static_cast<size_t>(row)); }
  // The rows as they stand now, for reading on another thread: a later change of the
  // listing works on a copy of its own and leaves these as they are.
  std::shared_ptr<const std::vector<ListingRow>> SharedRows() const { return m_rows; }

  // Replaces the marks; rows out of range are left out. New rows (ReplaceRows,
  // DeleteAllRows) come without marks.
  void SetMarks(std::vector<ListingMark> marks);
  const ListingMark* MarkOf(int row) const;

 private:
  CodePage m_code_page;
  // Shared with readers on other threads; changed in place only while nobody else holds it.
  std::vector<ListingRow>& MutableRows();

  std::shared_ptr<std::vector<ListingRow>> m_rows;
  std::vector<ListingMark> m_marks;  // by ascending row
};

}  // namespace quillon
