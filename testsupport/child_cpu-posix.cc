/*
 * Adds user and system time from getrusage for waited-for children, turning each timeval into
 * milliseconds.
 */
#include "testsupport/child_cpu.h"

#include <sys/resource.h>

namespace quillon {

double ChildrenCpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace quillon
