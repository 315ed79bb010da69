#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <random>

#include "controls/edit_box.h"
#include "controls/font_substitutes.h"

namespace quillon {
namespace {

// A byte set of about `size` characters, as 汇编代码 >> 字节集 writes it: one long line.
QString ByteSet(int size) {
  std::mt19937 random(7);
  QString text = QStringLiteral("{");
  while (text.size() < size) {
    text += QString::number(random() % 256);
    text += QLatin1Char(',');
  }
  text += QStringLiteral("0}");
  return text;
}

// The byte field at its size in the window, beside a button that can take the focus.
struct Field {
  Field() {
    InstallFontSubstitutions();
    auto* layout = new QVBoxLayout(&window);
    box = new EditBox;
    box->setFixedSize(693, 136);
    button = new QPushButton(QStringLiteral("按钮"));
    layout->addWidget(box);
    layout->addWidget(button);
    window.show();
    QApplication::processEvents();
  }
  // Everything the window does before it can take the next event.
  void Settle() {
    QApplication::processEvents();
    box->repaint();
  }
  QWidget window;
  EditBox* box;
  QPushButton* button;
};

const QString& FourMegabytes() {
  static const QString text = ByteSet(4 << 20);
  return text;
}

void BM_EditBoxSet(benchmark::State& state) {
  Field field;
  for (auto _ : state) {
    field.box->SetText(FourMegabytes());
    field.Settle();
    state.PauseTiming();
    field.box->SetText(QString());
    field.Settle();
    state.ResumeTiming();
  }
}

void BM_EditBoxPaste(benchmark::State& state) {
  Field field;
  QGuiApplication::clipboard()->setText(FourMegabytes());
  field.box->setFocus();
  for (auto _ : state) {
    QTest::keyClick(field.box, Qt::Key_V, Qt::ControlModifier);
    field.Settle();
    state.PauseTiming();
    if (field.box->Text().size() != FourMegabytes().size()) state.SkipWithError("paste failed");
    field.box->SetText(QString());
    field.Settle();
    state.ResumeTiming();
  }
}

// A click into the field, which also gives it the focus, then a click on the button.
void BM_EditBoxClick(benchmark::State& state) {
  Field field;
  field.box->SetText(FourMegabytes());
  field.Settle();
  for (auto _ : state) {
    QTest::mouseClick(field.box->viewport(), Qt::LeftButton, {}, QPoint(300, 60));
    field.Settle();
    state.PauseTiming();
    field.button->setFocus();
    field.Settle();
    state.ResumeTiming();
  }
}

void BM_EditBoxScroll(benchmark::State& state) {
  Field field;
  field.box->SetText(FourMegabytes());
  field.Settle();
  QScrollBar* bar = field.box->verticalScrollBar();
  std::mt19937 random(3);
  for (auto _ : state) {
    bar->setValue(static_cast<int>(random() % static_cast<unsigned>(bar->maximum() + 1)));
    field.Settle();
    QTest::keyClick(field.box, Qt::Key_End, Qt::ControlModifier);
    field.Settle();
  }
}

void BM_EditBoxFocusOut(benchmark::State& state) {
  Field field;
  field.box->SetText(FourMegabytes());
  field.Settle();
  for (auto _ : state) {
    state.PauseTiming();
    field.box->setFocus();
    field.Settle();
    state.ResumeTiming();
    field.button->setFocus();
    field.Settle();
  }
}

void BM_EditBoxRepaint(benchmark::State& state) {
  Field field;
  field.box->SetText(FourMegabytes());
  field.Settle();
  for (auto _ : state) field.box->repaint();
}

// Typing one character at the end of a huge byte set.
void BM_EditBoxType(benchmark::State& state) {
  Field field;
  field.box->SetText(FourMegabytes());
  field.box->setFocus();
  QTest::keyClick(field.box, Qt::Key_End, Qt::ControlModifier);
  field.Settle();
  for (auto _ : state) {
    QTest::keyClick(field.box, Qt::Key_1);
    field.Settle();
  }
}

#define FIELD_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
FIELD_BENCHMARK(BM_EditBoxSet);
FIELD_BENCHMARK(BM_EditBoxPaste);
FIELD_BENCHMARK(BM_EditBoxClick);
FIELD_BENCHMARK(BM_EditBoxScroll);
FIELD_BENCHMARK(BM_EditBoxFocusOut);
FIELD_BENCHMARK(BM_EditBoxRepaint);
FIELD_BENCHMARK(BM_EditBoxType);

}  // namespace
}  // namespace quillon
