#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace quillon {

// Gone, or a zombie that only waits for someone else to reap it.
bool ProcessGone(pid_t pid);

// A killed process may take a moment to leave the process table: waits up to timeout.
bool ProcessGoesAway(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The processes that pid (by default this one) has started and not yet reaped.
std::vector<pid_t> ChildProcesses(pid_t pid = 0);

}  // namespace quillon
