/*
 * Records, for each sample, how much longer two yardstick runs at once took than one alone, next
 * to the caller's ratio; both vectors grow in step, so index i pairs them when ratios are
 * filtered.
 */
#include "testsupport/processor_share.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillon {

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For an even count this takes the upper middle: {1, 3} gives 3; an empty list gives 0.
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

void ProcessorShare::Sample(const std::function<void()>& yardstick, double alone_ms, double ratio) {
  const auto start = std::chrono::steady_clock::now();
  // One copy runs on a new thread while this thread runs the other, so the wall time covers both
  // at once.
  std::thread other(yardstick);
  yardstick();
  other.join();
  const double both =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  m_two_at_once.push_back(both / alone_ms);
  m_ratios.push_back(ratio);
}

double ProcessorShare::MedianTwoAtOnce() const { return Median(m_two_at_once); }

size_t ProcessorShare::PairsWithBothFree() const {
  return static_cast<size_t>(
      std::count_if(m_two_at_once.begin(), m_two_at_once.end(),
                    [](double share) { return share <= kBothProcessorsFree; }));
}

double ProcessorShare::MedianRatioWithBothFree() const {
  std::vector<double> ratios;
  for (size_t i = 0; i < m_ratios.size(); ++i) {
    if (m_two_at_once[i] <= kBothProcessorsFree) ratios.push_back(m_ratios[i]);
  }
  return Median(ratios);
}

}  // namespace quillon
