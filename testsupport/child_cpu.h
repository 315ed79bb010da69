#pragma once

namespace quillon {

// User and system processor time of the child processes waited for so far, in
// milliseconds: what the tools a benchmark ran cost, which the machine's load changes less
// than their wall time.
double ChildrenCpuMilliseconds();

}  // namespace quillon
