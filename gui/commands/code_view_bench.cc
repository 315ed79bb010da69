#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QWidget>

#include <string>

#include "commands/code_view.h"
#include "controls/code_style_edit.h"
#include "controls/color_picker.h"
#include "controls/common_dlg.h"
#include "controls/status_bar.h"
#include "scheme/scheme.h"

namespace quillon {
namespace {

// A window with the code view's controls, started without a scheme file.
struct Fixture {
  explicit Fixture(int lines) {
    view.editor = new CodeStyleEdit(&window);
    for (size_t i = 0; i < kSchemeSlots.size(); ++i) {
      view.pickers[i] = new ColorPicker(&window);
      view.pickers[i]->SetColour(kSchemeSlots[i].default_colour);
    }
    view.font_chooser = new CommonDlg(CodePage::kUtf8, &window);
    view.status = new StatusBar(&window);
    view.scheme_path = "/nonexistent/data.dsn";
    view.editor->resize(640, 480);
    std::string text;
    for (int i = 0; i < lines; ++i) {
      text += "mov dword ptr ss:[ebp-" + std::to_string(i % 128) + "], eax ; step\r\n";
    }
    view.editor->SetText(text);
    window.resize(640, 480);
    window.show();
    StartCodeView(view);
    QCoreApplication::processEvents();
  }

  QWidget window;
  CodeView view;
};

// The scheme changes between calls, as it does when a picker is confirmed.
void Restyle(Fixture& f, int round) {
  PickerForSlot(f.view, 1)->SetColour(round % 2 ? 0x00FFFF : 0x00C0C0);
  ApplyColourScheme(f.view);
}

void BM_ApplyColourScheme(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  int round = 0;
  for (auto _ : state) Restyle(f, ++round);
}
BENCHMARK(BM_ApplyColourScheme)->Arg(1000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// With the repaint that follows in the program: the component lays out and draws the
// visible lines only.
void BM_ApplyColourSchemeAndRepaint(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  int round = 0;
  for (auto _ : state) {
    Restyle(f, ++round);
    f.view.editor->viewport()->repaint();
  }
  // Only the visible part is ever lexed.
  state.counters["styled_bytes"] =
      static_cast<double>(f.view.editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
}
BENCHMARK(BM_ApplyColourSchemeAndRepaint)->Arg(1000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// The component's own cost of drawing the same view, for comparison.
void BM_RepaintOnly(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) f.view.editor->viewport()->repaint();
}
BENCHMARK(BM_RepaintOnly)->Arg(1000)->Arg(400000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
