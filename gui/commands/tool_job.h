#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/console_runner.h"

namespace quillon {

class StatusBar;

// Runs one piece of work at a time on a thread of its own, so that the window stays live
// while a tool runs. The work gets a cancel and a row counter; it returns what to do on the
// window's thread with its result, which runs when it ends, unless it was cancelled first:
// then nothing on screen changes.
class ToolJob : public QObject {
  Q_OBJECT

 public:
  using Apply = std::function<void()>;
  using Work = std::function<Apply(const ToolCancel& cancel, std::atomic<size_t>& rows)>;
  // How the status bar tells the progress, from the rows read so far.
  using ProgressText = std::function<QString(size_t rows)>;

  // status: where the progress shows after half a second; nullptr: nowhere.
  explicit ToolJob(StatusBar* status = nullptr, QObject* parent = nullptr);
  ~ToolJob() override;

  // Starts work unless a job runs already; false then. progress: the status bar's text
  // while it runs, or empty for a job that shows none.
  bool Start(Work work, ProgressText progress = {});
  // Kills the job's tools at once, waits for its thread and drops its result; the status
  // bar shows again what it showed before. Nothing happens when no job runs.
  void Cancel();
  bool Running() const { return m_thread.joinable(); }
  // Waits here until the running job has ended and applies its result: for benchmarks and
  // for callers that have no event loop running.
  void Wait();

 signals:
  void started();
  // After the result was applied or dropped.
  void finished();

 private:
  void Ended(unsigned generation);
  void ApplyResult();
  void ShowProgress();

  StatusBar* m_status;
  QTimer m_progress_timer;
  ProgressText m_progress;
  bool m_progress_shown = false;
  QString m_status_before;
  std::unique_ptr<ToolCancel> m_cancel;
  std::atomic<size_t> m_rows{0};
  std::thread m_thread;
  unsigned m_generation = 0;
  std::mutex m_mutex;
  Apply m_apply;  // under m_mutex
};

}  // namespace quillon
