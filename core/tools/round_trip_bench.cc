#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "listing/listing.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/child_cpu.h"
#include "testsupport/processor_share.h"
#include "tools/console_runner.h"
#include "tools/round_trip.h"
#include "tools/tool_limits.h"

namespace quillon {
namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The round-trip check of a mebibyte of random code, from the listing's rows to the marks,
// paired in each iteration with ndisasm alone on the same bytes (its output thrown away),
// so that the ratio is taken pair by pair while the machine's speed drifts.
void BM_RoundTripCheckRandomMiB(benchmark::State& state) {
  const std::string folder = MakePrivateDirectory(SystemTempDirectory()).value_or("/tmp");
  const std::string code = folder + "/code.bin";
  std::mt19937 random(20240607);
  std::string bytes(kMaxToolBytes, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  WriteWholeFile(code, bytes);
  ConsoleToolOptions tool_options;
  tool_options.own_folder = ProgramFolder();
  const std::vector<ListingRow> rows = ParseListing(
      RunConsoleTool({"ecx_asm", "-b", "32", code}, tool_options).standard_output, CodePage::kUtf8);
  const std::vector<std::string> ndisasm = {"sh", "-c", "exec ndisasm -b 32 \"$0\" >/dev/null",
                                            code};
  RoundTripOptions options;
  options.work_directory = folder;
  options.tool_folder = ProgramFolder();

  std::vector<double> ours, tools, ratios, assembler_cpu, ndisasm_cpu;
  ProcessorShare share;
  size_t marks = 0;
  for (auto _ : state) {
    double cpu = ChildrenCpuMilliseconds();
    auto start = std::chrono::steady_clock::now();
    const RoundTripResult result = CheckRoundTrip(rows, options);
    const double check = MillisecondsSince(start);
    assembler_cpu.push_back(ChildrenCpuMilliseconds() - cpu);
    cpu = ChildrenCpuMilliseconds();
    start = std::chrono::steady_clock::now();
    RunConsoleTool(ndisasm, {});
    const double alone = MillisecondsSince(start);
    ndisasm_cpu.push_back(ChildrenCpuMilliseconds() - cpu);
    if (result.failure != RoundTripFailure::kNone) {
      state.SkipWithError(("the check failed (" + std::to_string(static_cast<int>(result.failure)) +
                           "): " + result.detail)
                              .c_str());
      break;
    }
    marks = result.marks.size();
    state.SetIterationTime(check / 1000);
    ours.push_back(check);
    tools.push_back(alone);
    ratios.push_back(check / alone);
    share.Sample([&] { RunConsoleTool(ndisasm, {}); }, alone, check / alone);
  }
  state.counters["median_ms"] = Median(ours);
  state.counters["ndisasm_ms"] = Median(tools);
  state.counters["ratio"] = Median(ratios);
  // Processor time of the tools alone, which the load of the machine changes less.
  state.counters["assembler_cpu_ms"] = Median(assembler_cpu);
  state.counters["ndisasm_cpu_ms"] = Median(ndisasm_cpu);
  // The check runs nasm on both processors; ndisasm alone uses one.
  state.counters["two_at_once"] = share.MedianTwoAtOnce();
  state.counters["pairs_both_free"] = static_cast<double>(share.PairsWithBothFree());
  state.counters["ratio_both_free"] = share.MedianRatioWithBothFree();
  state.counters["rows"] = static_cast<double>(rows.size());
  state.counters["marks"] = static_cast<double>(marks);
  RemoveDirectoryTree(folder);
}
BENCHMARK(BM_RoundTripCheckRandomMiB)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);

}  // namespace
}  // namespace quillon
