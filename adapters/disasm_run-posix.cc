#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "adapters/disasm_lines.h"
#include "adapters/disasm_run.h"
#include "adapters/disasm_stitch.h"

namespace quillon {

namespace {

constexpr size_t kReadBytes = size_t{1} << 18;
// Fewer, larger reads: ndisasm writes about fourteen bytes of listing per byte of code.
constexpr int kPipeBytes = 1 << 20;
constexpr size_t kBatchBytes = size_t{1} << 17;
// Long enough that a wake-up finds tens of kilobytes from each run; short enough that a
// pipe of kPipeBytes never fills in between. A smaller pipe gets the shorter pause.
constexpr useconds_t kBatchPauseMicroseconds = 2000;
constexpr useconds_t kSmallPipePauseMicroseconds = 1000;
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, -1);
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

size_t ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<size_t>(count) : 1;
}

// Puts fd at target in a child about to exec; fd itself is closed on exec.
bool MoveTo(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Starts ndisasm with args, its standard output on out_fd and its standard error on err_fd.
// The child is killed when the thread that started it ends, so no ndisasm outlives ecx_asm.
// Returns 0, or the errno value of what failed (exec included).
int Spawn(const std::vector<std::string>& args, int out_fd, int err_fd, pid_t* pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ndisasm"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  // vfork: no copy of this process's memory; the child only makes system calls and execs.
  const pid_t child = ::vfork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    // The parent may have died before the request; then nobody waits for this run.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(126);
    int error = 0;
    if (!MoveTo(out_fd, STDOUT_FILENO) || !MoveTo(err_fd, STDERR_FILENO)) {
      error = errno;
    } else {
      ::execvp("ndisasm", argv.data());
      error = errno;
    }
    [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof error)) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  *pid = child;
  return 0;
}

int SpawnFailure(int error, int err_fd) {
  if (error == ENOENT) {
    ::dprintf(err_fd, "ecx_asm: ndisasm not found on PATH; install nasm\n");
    return 127;
  }
  ::dprintf(err_fd, "ecx_asm: cannot run ndisasm: %s\n", std::strerror(error));
  return 126;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int ExitCode(int status) {
  if (status < 0) return 126;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// One ndisasm run over the whole file, its lines joined as they come.
int RunOne(const std::vector<std::string>& args, int out_fd, int err_fd, DisasmRunStats* stats) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    ::dprintf(err_fd, "ecx_asm: pipe: %s\n", std::strerror(errno));
    return 126;
  }
  ::fcntl(pipe_fds[0], F_SETPIPE_SZ, kPipeBytes);
  pid_t pid = -1;
  const int error = Spawn(args, pipe_fds[1], err_fd, &pid);
  ::close(pipe_fds[1]);
  if (error != 0) {
    ::close(pipe_fds[0]);
    return SpawnFailure(error, err_fd);
  }
  if (stats) stats->runs = 1;
  std::vector<char> in(kReadBytes);
  std::string out;
  DisasmLineJoiner joiner;
  bool output_ok = true;
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], in.data(), in.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.clear();
    joiner.Add(std::string_view(in.data(), static_cast<size_t>(n)), &out);
    if (!WriteAll(out_fd, out)) {
      output_ok = false;  // The reader went away; stop ndisasm rather than let it block.
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(pipe_fds[0]);
  if (output_ok) {
    out.clear();
    joiner.Finish(&out);
    output_ok = WriteAll(out_fd, out);
  }
  const int status = WaitFor(pid);
  if (!output_ok) return 1;
  return ExitCode(status);
}

// The ndisasm runs of a split decode.
class Runs {
 public:
  explicit Runs(size_t count) : m_runs(count) {}
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;
  ~Runs() {
    for (size_t i = 0; i < m_runs.size(); ++i) Stop(i);
  }

  // Returns 0 or an errno value.
  int Start(size_t index, const std::vector<std::string>& args) {
    Run& run = m_runs[index];
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    if (::pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(out[0]);
      ::close(out[1]);
      return error;
    }
    if (::fcntl(out[0], F_SETPIPE_SZ, kPipeBytes) < kPipeBytes) m_small_pipes = true;
    // The child's ends block, as ndisasm expects.
    ::fcntl(out[1], F_SETFL, 0);
    ::fcntl(err[1], F_SETFL, 0);
    const int error = Spawn(args, out[1], err[1], &run.pid);
    ::close(out[1]);
    ::close(err[1]);
    run.out = out[0];
    run.err = err[0];
    if (error != 0) {
      run.pid = -1;
      CloseFds(run);
    }
    return error;
  }

  // Kills a run whose output is no longer used, and waits for it.
  void Stop(size_t index) {
    Run& run = m_runs[index];
    CloseFds(run);
    if (run.pid > 0) {
      ::kill(run.pid, SIGKILL);
      WaitFor(run.pid);
      run.pid = -1;
    }
  }

  struct Run {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string errors;  // its standard error so far
  };
  Run& operator[](size_t index) { return m_runs[index]; }
  size_t size() const { return m_runs.size(); }
  // Some run's output pipe could not be made kPipeBytes long.
  bool SmallPipes() const { return m_small_pipes; }

  // Reads what is left of a run's standard error; the run has ended.
  void DrainErrors(size_t index) {
    Run& run = m_runs[index];
    char buffer[4096];
    while (run.err >= 0) {
      const ssize_t n = ::read(run.err, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(run.err);
        run.err = -1;
        break;
      }
      run.errors.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  static void CloseFds(Run& run) {
    if (run.out >= 0) ::close(run.out);
    if (run.err >= 0) ::close(run.err);
    run.out = run.err = -1;
  }

  std::vector<Run> m_runs;
  bool m_small_pipes = false;
};

int RunSplit(const std::vector<std::string>& args, const DisasmPlan& plan, uint64_t file_size,
             const std::vector<uint64_t>& starts, int out_fd, int err_fd,
             const DisasmRunOptions& options, DisasmRunStats* stats) {
  Runs runs(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const std::vector<std::string> run_args = DisasmRunArguments(args, plan, starts[i]);
    if (const int error = runs.Start(i, run_args); error != 0) return SpawnFailure(error, err_fd);
    if (stats) ++stats->runs;
  }

  DisasmStitcher stitcher(file_size, plan.origin, starts);
  std::vector<char> in(kReadBytes);
  std::vector<pollfd> fds;
  std::vector<std::pair<size_t, bool>> owners;  // run, standard output (or error)
  while (!stitcher.Finished()) {
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].pid > 0 && !stitcher.Needed(i)) runs.Stop(i);
    }
    fds.clear();
    owners.clear();
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i].out >= 0 && stitcher.Wanted(i, options.buffer_limit)) {
        fds.push_back({runs[i].out, POLLIN, 0});
        owners.emplace_back(i, true);
      }
      if (runs[i].err >= 0) {
        fds.push_back({runs[i].err, POLLIN, 0});
        owners.emplace_back(i, false);
      }
    }
    if (fds.empty()) break;  // cannot happen while the listing is unfinished
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ::dprintf(err_fd, "ecx_asm: poll: %s\n", std::strerror(errno));
      return 126;
    }
    size_t bytes_read = 0;
    for (size_t f = 0; f < fds.size(); ++f) {
      if (fds[f].revents == 0) continue;
      const auto [index, is_output] = owners[f];
      Runs::Run& run = runs[index];
      const int fd = is_output ? run.out : run.err;
      if (fd < 0) continue;
      const ssize_t n = ::read(fd, in.data(), in.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n > 0) {
        bytes_read += static_cast<size_t>(n);
        const std::string_view data(in.data(), static_cast<size_t>(n));
        if (is_output) {
          stitcher.Add(index, data);
        } else {
          run.errors.append(data);
        }
        continue;
      }
      if (!is_output) {
        ::close(run.err);
        run.err = -1;
        continue;
      }
      ::close(run.out);
      run.out = -1;
      const int status = WaitFor(run.pid);
      run.pid = -1;
      if (status < 0 || WIFSIGNALED(status) || WEXITSTATUS(status) != 0) {
        // A run that fails fails the whole decode, with its own message and status.
        runs.DrainErrors(index);
        WriteAll(err_fd, run.errors);
        return ExitCode(status);
      }
      stitcher.End(index);
    }
    // Taking the listing may hand over once more, so the count is read after it.
    const bool written =
        stitcher.Take([out_fd](std::string_view text) { return WriteAll(out_fd, text); });
    if (stats) stats->handovers = stitcher.Handovers();
    if (!written) return 1;
    // ndisasm writes a few kilobytes at a time; waking for each would cost the processors
    // more than the runs themselves gain. The pipes hold far more than a pause lets in.
    if (bytes_read < kBatchBytes) {
      ::usleep(runs.SmallPipes() ? kSmallPipePauseMicroseconds : kBatchPauseMicroseconds);
    }
  }
  // Messages of the plain run, were there any, as one run would have written them.
  runs.Stop(0);
  WriteAll(err_fd, runs[0].errors);
  return 0;
}

}  // namespace

int RunDisasm(const std::vector<std::string>& args, int out_fd, int err_fd,
              const DisasmRunOptions& options, DisasmRunStats* stats) {
  if (stats) *stats = {};
  const DisasmPlan plan = PlanDisasm(args);
  struct stat st {};
  if (plan.split && ::stat(plan.file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const auto size = static_cast<uint64_t>(st.st_size);
    const std::vector<uint64_t> starts = DisasmRunStarts(plan, size, ProcessorCount(), options);
    if (starts.size() >= 2) {
      return RunSplit(args, plan, size, starts, out_fd, err_fd, options, stats);
    }
  }
  return RunOne(args, out_fd, err_fd, stats);
}

}  // namespace quillon
