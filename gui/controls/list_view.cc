/*
 * Puts the listing's rows on screen as a QTableView over a ListingModel that the view creates and
 * owns as its child. The row calls only forward to the model, and the model sends the signals the
 * view redraws from. The constructor sets the font, the column widths, the fixed row height,
 * whole-row selection and the palette once. Ctrl+C is caught before the base class sees it and
 * copies the selected rows as tab-separated text. MarkKeepingDelegate lets a marked row keep its
 * mark's colour while the view lacks the focus.
 */
#include "controls/list_view.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPalette>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <utility>

#include "controls/control_palette.h"
#include "controls/listing_model.h"

namespace quillon {

namespace {

// One width in pixels per column, in column order, set in the constructor and kept because the
// header's sections are Fixed.
constexpr std::array<int, ListingRow::kColumns> kColumnWidths = {50, 100, 150, 150, 190};

// Without the focus a selected row is drawn like plain text; a marked row keeps its mark's
// colour then, or the row that the editor's caret selects would hide its mark.
class MarkKeepingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call copies the model's BackgroundRole into backgroundBrush, so a brush here means
    // MarkOf found a mark for the row.
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->backgroundBrush.style() != Qt::NoBrush) {
      // Only the Inactive highlight changes, so a focused view still shows the selection colour;
      // unmarked rows keep the palette's own inactive highlight.
      option->palette.setBrush(QPalette::Inactive, QPalette::Highlight, option->backgroundBrush);
    }
  }
};

}  // namespace

// Delegates to the main constructor with the system code page.
ListView::ListView(QWidget* parent) : ListView(SystemCodePage(), parent) {}

ListView::ListView(CodePage code_page, QWidget* parent)
    : QTableView(parent), m_model(new ListingModel(code_page, this)) {
  setModel(m_model);
  setItemDelegate(new MarkKeepingDelegate(this));

  // Requested by name; InstallFontSubstitutions maps this face to an installed one where it is
  // missing.
  QFont font(QStringLiteral("微软雅黑"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  setFont(font);

  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows, so that Ctrl+C can copy a stretch of the listing at once.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cells are never edited in place; text changes only through SetCell or ReplaceRows.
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
  // Six pixels added to the font's line height; with every row the same size the view finds rows
  // by arithmetic, which keeps scrolling cheap on hundreds of thousands of rows.
  rows->setDefaultSectionSize(fontMetrics().height() + 6);

  setPalette(BlackOnWhiteHidingSelection(palette()));
}

// Each of these forwards to the model, which does the range checks and sends the reset, insert or
// dataChanged signals.
void ListView::DeleteAllRows() { m_model->DeleteAllRows(); }

int ListView::AppendRow(std::string_view column0) { return m_model->AppendRow(column0); }

void ListView::SetCell(int row, int column, std::string_view text) {
  m_model->SetCell(row, column, text);
}

void ListView::ReplaceRows(std::vector<ListingRow> rows) { m_model->ReplaceRows(std::move(rows)); }

int ListView::RowCount() const { return m_model->RowCount(); }

const ListingRow& ListView::Row(int row) const { return m_model->Row(row); }

std::shared_ptr<const std::vector<ListingRow>> ListView::SharedRows() const {
  return m_model->SharedRows();
}

void ListView::SetMarks(std::vector<ListingMark> marks) { m_model->SetMarks(std::move(marks)); }

const ListingMark* ListView::MarkOf(int row) const { return m_model->MarkOf(row); }

void ListView::SelectRow(int row) {
  QItemSelectionModel* selection = selectionModel();
  // Any row out of range, such as -1, clears the selection and returns before index() could be
  // built for a missing row.
  if (row < 0 || row >= RowCount()) {
    selection->clear();
    return;
  }
  const QModelIndex index = m_model->index(row, 0);
  // ClearAndSelect with Rows drops the earlier selection and selects every column of the row;
  // making it current also gives keyboard navigation its start there.
  selection->setCurrentIndex(index,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

QString ListView::SelectedRowsText() const {
  // selectedRows gives rows in the order they were selected, not in listing order. For example, a
  // Ctrl+click on row 9 and then on row 2 would put row 9 first without the sort.
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& row : rows) {
    for (int column = 0; column < ListingRow::kColumns; ++column) {
      if (column > 0) text += QLatin1Char('\t');
      // Reads through data(), so the copied text is converted with the same code page as the text
      // on screen.
      text += m_model->data(m_model->index(row.row(), column)).toString();
    }
    // Every row ends with "\r\n", the last one included.
    text += QStringLiteral("\r\n");
  }
  return text;
}

void ListView::CopySelectedRows() const {
  const QString text = SelectedRowsText();
  // An empty selection gives an empty string, and the clipboard is then left as it was.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void ListView::keyPressEvent(QKeyEvent* event) {
  // Handled here and never passed on, so the base view's own Copy handling does not run.
  if (event->matches(QKeySequence::Copy)) {
    CopySelectedRows();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace quillon
