#include <QApplication>

#include <benchmark/benchmark.h>

#include "testsupport/bench_heap.h"

// Some benchmarks drive real widgets, so the run owns a QApplication (offscreen unless
// the caller chose a platform).
int main(int argc, char** argv) {
  quillon::KeepLargeBuffersInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
