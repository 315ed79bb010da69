#include <QApplication>

#include <malloc.h>

#include <benchmark/benchmark.h>

// Some benchmarks drive real widgets, so the run owns a QApplication (offscreen unless
// the caller chose a platform).
int main(int argc, char** argv) {
  // Keep large buffers in the heap so that every size is measured on reused memory.
  // Otherwise glibc maps a fresh region for each buffer above 32 MiB and the kernel zeroes
  // it on every iteration, which times the allocator's threshold rather than the code.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
