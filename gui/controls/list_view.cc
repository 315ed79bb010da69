#include "controls/list_view.h"

#include <QFont>
#include <QHeaderView>
#include <QPalette>

#include <array>
#include <utility>

#include "controls/control_palette.h"
#include "controls/listing_model.h"

namespace quillon {

namespace {

constexpr std::array<int, ListingRow::kColumns> kColumnWidths = {50, 100, 150, 150, 190};

}  // namespace

ListView::ListView(QWidget* parent) : ListView(SystemCodePage(), parent) {}

ListView::ListView(CodePage code_page, QWidget* parent)
    : QTableView(parent), m_model(new ListingModel(code_page, this)) {
  setModel(m_model);

  QFont font(QStringLiteral("微软雅黑"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  setFont(font);

  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setWordWrap(false);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(false);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  for (int column = 0; column < ListingRow::kColumns; ++column) {
    setColumnWidth(column, kColumnWidths[column]);
  }

  // Fixed row heights: the view never measures rows, whatever their number.
  QHeaderView* rows = verticalHeader();
  rows->setVisible(false);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);

  setPalette(BlackOnWhiteHidingSelection(palette()));
}

void ListView::DeleteAllRows() { m_model->DeleteAllRows(); }

int ListView::AppendRow(std::string_view column0) { return m_model->AppendRow(column0); }

void ListView::SetCell(int row, int column, std::string_view text) {
  m_model->SetCell(row, column, text);
}

void ListView::ReplaceRows(std::vector<ListingRow> rows) { m_model->ReplaceRows(std::move(rows)); }

int ListView::RowCount() const { return m_model->RowCount(); }

const ListingRow& ListView::Row(int row) const { return m_model->Row(row); }

}  // namespace quillon
