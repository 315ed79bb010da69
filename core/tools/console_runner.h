#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Every tool run ends by this time limit at the latest: a tool that hangs is killed together
// with everything it started, so the window is never frozen for long. The largest inputs
// the commands accept take well under a second here (nasm on a 20,000-line source about
// 0.1 s, ndisasm on 1 MiB of code about 0.25 s), so the limit leaves a wide margin.
inline constexpr std::chrono::milliseconds kToolTimeLimit{10'000};

// At most this many bytes are read from a tool's standard output and standard error
// together; beyond it the tool is killed and the run reported as too large. The largest
// listing the commands accept stays well below it.
inline constexpr size_t kMaxToolOutputBytes = size_t{64} << 20;

// A way to stop runs from another thread: once Cancel is called, every run that was given
// this object is killed at once, together with everything it started, and none starts.
class ToolCancel {
 public:
  ToolCancel();
  ~ToolCancel();
  ToolCancel(const ToolCancel&) = delete;
  ToolCancel& operator=(const ToolCancel&) = delete;

  void Cancel();
  bool Cancelled() const;
  // The system's waitable object, signalled once cancelled, for a run's wait: an eventfd
  // on POSIX, an event HANDLE on Windows.
  intptr_t WaitHandle() const { return m_handle; }

 private:
  intptr_t m_handle = -1;
};

struct ConsoleToolOptions {
  // A program name without a "/" is looked for here first, then on PATH. Empty: PATH only.
  std::string own_folder;
  std::chrono::milliseconds time_limit = kToolTimeLimit;
  size_t max_output_bytes = kMaxToolOutputBytes;
  // When set, standard output is handed here piece by piece as it arrives (still cut before
  // its first zero byte) instead of being kept in standard_output.
  std::function<void(std::string_view)> on_output;
  // When set, the run ends as cancelled as soon as this is cancelled.
  const ToolCancel* cancel = nullptr;
};

// What one run did. Exactly one of these holds: not started; cancelled; timed out; too
// large; exited (exit_status); killed by a signal (signal).
struct ConsoleToolResult {
  bool started = false;
  // errno of the failed start: ENOENT when the program was found nowhere, EACCES when it
  // was found (also in the own folder) but may not be executed.
  int start_error = 0;
  bool cancelled = false;
  bool timed_out = false;
  bool too_large = false;
  bool exited = false;
  int exit_status = 0;
  bool signaled = false;
  int signal = 0;
  std::string standard_output;  // in the order written, cut before its first zero byte
  std::string standard_error;

  bool Succeeded() const { return exited && exit_status == 0; }
};

// One tool run, started at construction. Finish waits for it as RunConsoleTool does; the
// caller may do other work in between while the tool runs. A run that is never finished is
// killed, together with everything it started, and reaped when the object goes.
class ConsoleToolRun {
 public:
  ConsoleToolRun(const std::vector<std::string>& arguments, ConsoleToolOptions options);
  ~ConsoleToolRun();
  ConsoleToolRun(const ConsoleToolRun&) = delete;
  ConsoleToolRun& operator=(const ConsoleToolRun&) = delete;

  // Waits until the tool has ended (or is killed at a limit) and gives what happened. Call
  // it once.
  ConsoleToolResult Finish();

 private:
  struct Process;
  ConsoleToolOptions m_options;
  ConsoleToolResult m_result;
  std::unique_ptr<Process> m_process;
};

// Runs arguments[0] with the arguments that follow it (no shell: each one reaches the tool
// as it is) and waits until it has ended and both its output streams have reached their
// end, so a process it started that still holds them is waited for too. Standard input is
// empty; the environment and the current directory are the caller's. The tool runs in its
// own process group, which is killed at the time limit or the output limit.
ConsoleToolResult RunConsoleTool(const std::vector<std::string>& arguments,
                                 const ConsoleToolOptions& options);

// Kills the process group of every run in progress (SIGKILL) and refuses every later run
// (not started, ECANCELED), for a program that is ending. Async-signal-safe: it may be
// called from a signal handler.
void StopAllTools();

}  // namespace quillon
