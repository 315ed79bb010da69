#pragma once

#include <QString>
#include <QTableView>

#include <memory>
#include <string_view>
#include <vector>

#include "controls/listing_model.h"
#include "listing/listing_row.h"
#include "text/codepage.h"

namespace quillon {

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
  // The rows as they stand now, for a reader on another thread (see ListingModel).
  std::shared_ptr<const std::vector<ListingRow>> SharedRows() const;

  // Makes row the only selected row and the current one, and scrolls it into view; a row
  // out of range clears the selection.
  void SelectRow(int row);
  // The selected rows in order, each as its five cells joined by tabs and ended by "\r\n":
  // what Ctrl+C puts on the clipboard.
  QString SelectedRowsText() const;
  // Puts SelectedRowsText on the clipboard; nothing when no row is selected.
  void CopySelectedRows() const;

  // Rows shown in a colour of their own with a tooltip; replaces the earlier marks.
  void SetMarks(std::vector<ListingMark> marks);
  // The row's mark, or none.
  const ListingMark* MarkOf(int row) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ListingModel* m_model;
};

}  // namespace quillon
