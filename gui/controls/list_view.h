#pragma once

#include <QTableView>

#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

class ListingModel;

// The listing: a report view of five fixed columns over a model that owns the rows.
class ListView : public QTableView {
  Q_OBJECT

 public:
  explicit ListView(QWidget* parent = nullptr);
  ListView(CodePage code_page, QWidget* parent = nullptr);

  void DeleteAllRows();
  // Adds a row holding column0 in its first cell and gives the new row's index.
  int AppendRow(std::string_view column0);
  // Sets one cell; a row or column out of range changes nothing.
  void SetCell(int row, int column, std::string_view text);
  // Replaces every row at once, with one model reset.
  void ReplaceRows(std::vector<ListingRow> rows);
  int RowCount() const;
  const ListingRow& Row(int row) const;

 private:
  ListingModel* m_model;
};

}  // namespace quillon
