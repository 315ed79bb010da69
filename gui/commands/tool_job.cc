/*
 * Runs one tool job at a time on a worker thread and hands its result back to the object's own
 * thread. The thread stores the Apply returned by the work under the mutex, then queues Ended with
 * the job's generation. Ended joins the thread and applies the result. Cancel and Wait join
 * directly, and a bumped generation makes a stale queued Ended do nothing.
 */
#include "commands/tool_job.h"

#include <utility>

#include "controls/status_bar.h"

namespace quillon {

namespace {

// Progress first shows 500 ms after Start, then refreshes every 100 ms.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressStepMs = 100;

}  // namespace

ToolJob::ToolJob(StatusBar* status, QObject* parent) : QObject(parent), m_status(status) {
  m_progress_timer.setSingleShot(false);
  connect(&m_progress_timer, &QTimer::timeout, this, &ToolJob::ShowProgress);
}

ToolJob::~ToolJob() {
  if (m_thread.joinable()) {
    m_cancel->Cancel();
    m_thread.join();
  }
}

bool ToolJob::Start(Work work, ProgressText progress) {
  if (Running()) return false;
  // A fresh cancel for each job, so a cancel from an earlier job does not carry over.
  m_cancel = std::make_unique<ToolCancel>();
  m_rows.store(0);
  m_progress = std::move(progress);
  m_progress_shown = false;
  {
    std::lock_guard lock(m_mutex);
    m_apply = nullptr;
  }
  const unsigned generation = ++m_generation;
  const ToolCancel* cancel = m_cancel.get();
  // The raw cancel pointer stays valid for the thread, because m_cancel is replaced only in Start,
  // which refuses while a thread is joinable.
  m_thread = std::thread([this, work = std::move(work), cancel, generation] {
    Apply apply = work(*cancel, m_rows);
    {
      std::lock_guard lock(m_mutex);
      m_apply = std::move(apply);
    }
    QMetaObject::invokeMethod(
        this, [this, generation] { Ended(generation); }, Qt::QueuedConnection);
  });
  if (m_status && m_progress) m_progress_timer.start(kProgressDelayMs);
  emit started();
  return true;
}

void ToolJob::ShowProgress() {
  if (!m_status || !m_progress || !Running()) return;
  // On the first tick, remember the status text to restore, and switch the timer from the start
  // delay to the step period.
  if (!m_progress_shown) {
    m_status_before = m_status->Text();
    m_progress_shown = true;
    m_progress_timer.start(kProgressStepMs);
  }
  m_status->ShowText(m_progress(m_rows.load(std::memory_order_relaxed)));
}

void ToolJob::Ended(unsigned generation) {
  // A stale generation means Cancel or a later Start came first; a thread that is not joinable was
  // already joined and applied by Wait.
  if (generation != m_generation || !m_thread.joinable()) return;
  m_thread.join();
  ApplyResult();
}

void ToolJob::ApplyResult() {
  m_progress_timer.stop();
  Apply apply;
  {
    std::lock_guard lock(m_mutex);
    apply = std::move(m_apply);
    m_apply = nullptr;
  }
  // The result tells the status bar what to say; a result that says nothing leaves what
  // was there before the progress.
  if (m_progress_shown) m_status->ShowText(m_status_before);
  m_progress_shown = false;
  if (apply) apply();
  emit finished();
}

void ToolJob::Cancel() {
  if (!m_thread.joinable()) return;
  m_cancel->Cancel();
  m_thread.join();
  ++m_generation;  // the queued end of the cancelled job finds nothing to do
  m_progress_timer.stop();
  {
    std::lock_guard lock(m_mutex);
    m_apply = nullptr;
  }
  if (m_progress_shown) m_status->ShowText(m_status_before);
  m_progress_shown = false;
  emit finished();
}

void ToolJob::Wait() {
  if (!m_thread.joinable()) return;
  m_thread.join();
  ApplyResult();
}

}  // namespace quillon
