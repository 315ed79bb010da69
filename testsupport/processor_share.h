#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace quillon {

// Whether the machine gave a benchmark both its processors while it ran. A host can run one
// process alone much faster than each of two at once (two virtual processors on one physical
// core, a clock that drops when both are busy); a command that spreads its work over both
// processors is then measured against a yardstick that a second processor does not help.
// Each sample times two copies of the yardstick at once, right after the pair that timed it
// alone: about 1.0 when both processors are free, up to 2.0 when the two copies share one.
// Two copies at once within a tenth of one alone: both processors were the benchmark's.
constexpr double kBothProcessorsFree = 1.10;

class ProcessorShare {
 public:
  // ratio is the pair's own (the command over the yardstick alone, alone_ms).
  void Sample(const std::function<void()>& yardstick, double alone_ms, double ratio);

  // Two copies at once over one alone, median of all samples.
  double MedianTwoAtOnce() const;
  // The pairs whose sample was within kBothProcessorsFree, and the median of their ratios
  // (0 when there are none).
  size_t PairsWithBothFree() const;
  double MedianRatioWithBothFree() const;

 private:
  std::vector<double> m_two_at_once;
  std::vector<double> m_ratios;
};

}  // namespace quillon
