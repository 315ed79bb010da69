/*
 * Times two ways of filling a listing that is shown at a fixed size: handing over every row at
 * once, and adding rows one cell at a time. Each iteration ends by scrolling to the bottom,
 * repainting and handling pending events, so the layout and drawing after the change are timed
 * too. Items processed are rows, which makes rows per second comparable across the two paths and
 * the row counts given.
 */
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "controls/list_view.h"

namespace quillon {
namespace {

// Builds count rows of five cells; for i = 0 the row is {"1", "00000", "144", "90", "nop"}.
std::vector<ListingRow> Rows(int count) {
  std::vector<ListingRow> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i + 1);
    const std::string address = "0000" + std::to_string(i);
    rows[static_cast<size_t>(i)].Assign({number, address, "144", "90", "nop"});
  }
  return rows;
}

// Filling a shown listing with many rows, scrolling to its end and painting it.
void BM_ListViewReplaceRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListView view(CodePage::kUtf8);
  view.resize(693, 428);
  view.show();
  for (auto _ : state) {
    // Building the rows is left out of the timing, so only the model reset and the redraw are
    // measured.
    state.PauseTiming();
    std::vector<ListingRow> rows = Rows(count);
    state.ResumeTiming();
    view.ReplaceRows(std::move(rows));
    view.scrollToBottom();
    view.repaint();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListViewReplaceRows)->Arg(1000)->Arg(400000)->Unit(benchmark::kMillisecond);

// The row-by-row path: AppendRow and SetCell for every cell.
void BM_ListViewAppendRows(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ListView view(CodePage::kUtf8);
  view.resize(693, 428);
  view.show();
  for (auto _ : state) {
    // Clearing is timed as well, since each pass must start from an empty listing.
    view.DeleteAllRows();
    for (int i = 0; i < count; ++i) {
      const int row = view.AppendRow(std::to_string(i + 1));
      // Each row costs one insert signal for AppendRow and four dataChanged signals, one per
      // remaining column.
      for (int column = 1; column < ListingRow::kColumns; ++column) view.SetCell(row, column, "90");
    }
    view.scrollToBottom();
    view.repaint();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListViewAppendRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
