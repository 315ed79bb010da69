#pragma once

#include <QSignalSpy>

namespace quillon {

// Runs the event loop until the job (a ToolJob) that a command started has ended and its
// result is on screen. Returns at once when none runs.
template <typename Job>
void WaitForJob(Job& job, int timeout_ms = 120'000) {
  if (!job.Running()) return;
  QSignalSpy finished(&job, &Job::finished);
  finished.wait(timeout_ms);
}

}  // namespace quillon
