/*
 * Runs the chosen benchmarks without a QApplication, keeping large buffers in the heap before any
 * benchmark allocates.
 */
#include <benchmark/benchmark.h>

#include "testsupport/bench_heap.h"

int main(int argc, char** argv) {
  quillon::KeepLargeBuffersInHeap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
