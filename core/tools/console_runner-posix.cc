#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "tools/console_runner.h"

extern char** environ;

namespace quillon {

namespace {

using Clock = std::chrono::steady_clock;

// The process groups of the runs in progress, for StopAllTools, which may run in a signal
// handler: lock-free atomics only. 0 marks a free slot; a run that finds no free slot is
// still killed by its own object, just not by StopAllTools.
std::array<std::atomic<pid_t>, 16> g_running_groups{};
std::atomic<bool> g_stopping{false};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void AddRunningGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_running_groups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return;
  }
}

void RemoveRunningGroup(pid_t group) {
  for (std::atomic<pid_t>& slot : g_running_groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  void Reset(int fd) {
    Close();
    m_fd = fd;
  }
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The path to start, or empty when PATH is to be searched for the name. *denied tells
// whether the own folder holds the name as a file that may not be executed.
std::string ProgramInOwnFolder(const std::string& name, const std::string& own_folder,
                               bool* denied) {
  *denied = false;
  if (name.find('/') != std::string::npos) return name;
  if (own_folder.empty()) return {};
  std::string candidate = own_folder;
  if (candidate.back() != '/') candidate += '/';
  candidate += name;
  if (IsExecutableFile(candidate)) return candidate;
  struct stat st;
  *denied = ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  return {};
}

class SpawnSetup {
 public:
  SpawnSetup(int out_write, int err_write) {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&m_actions, out_write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&m_actions, err_write, STDERR_FILENO);
    // Descriptors that others opened without O_CLOEXEC must not reach the tool either.
    posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);

    posix_spawnattr_init(&m_attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &all);
    // A group of its own, so the tool and whatever it starts can be killed together.
    posix_spawnattr_setpgroup(&m_attributes, 0);
    posix_spawnattr_setflags(
        &m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &m_actions; }
  const posix_spawnattr_t* attributes() const { return &m_attributes; }

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
};

bool MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return true;
}

void WaitForExit(pid_t pid, int* status) {
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// Reads what is waiting on fd, at most a few chunks so that the caller sees the time and
// size limits often, and hands it to take. False once the pipe has reached its end.
template <typename Take>
bool Drain(int fd, bool cut_at_zero, bool& cut, size_t& total, const Take& take) {
  char buffer[1 << 16];
  for (int chunk = 0; chunk < 16; ++chunk) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN;  // any other error ends the stream like an end of file
    }
    if (n == 0) return false;
    total += static_cast<size_t>(n);
    if (!cut) {
      size_t keep = static_cast<size_t>(n);
      if (cut_at_zero) {
        if (const void* zero = std::memchr(buffer, '\0', keep)) {
          keep = static_cast<size_t>(static_cast<const char*>(zero) - buffer);
          cut = true;
        }
      }
      if (keep > 0) take(std::string_view(buffer, keep));
    }
    if (static_cast<size_t>(n) < sizeof buffer) return true;
  }
  return true;
}

}  // namespace

ToolCancel::ToolCancel() : m_handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ToolCancel::~ToolCancel() {
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
}

void ToolCancel::Cancel() {
  const uint64_t one = 1;
  while (::write(static_cast<int>(m_handle), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool ToolCancel::Cancelled() const {
  pollfd fd = {static_cast<int>(m_handle), POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

struct ConsoleToolRun::Process {
  pid_t pid = 0;
  Fd out_read;
  Fd err_read;
  Fd exit_fd;  // readable when the tool ends; without it, poll in short steps
  Clock::time_point deadline;
  bool reaped = false;
  int status = 0;

  Process() = default;
  ~Process() {
    if (pid > 0) RemoveRunningGroup(pid);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Kills the whole group and reaps the tool. The group outlives its leader while any
  // member is left, so this also reaches what the tool started after it has ended.
  void Kill() {
    ::kill(-pid, SIGKILL);
    out_read.Close();
    err_read.Close();
    if (!reaped) WaitForExit(pid, &status);
    reaped = true;
  }
};

ConsoleToolRun::ConsoleToolRun(const std::vector<std::string>& arguments,
                               ConsoleToolOptions options)
    : m_options(std::move(options)) {
  if (arguments.empty() || arguments[0].empty()) {
    m_result.start_error = EINVAL;
    return;
  }
  if (g_stopping.load()) {
    m_result.start_error = ECANCELED;
    return;
  }
  if (m_options.cancel && m_options.cancel->Cancelled()) {
    m_result.cancelled = true;
    return;
  }
  auto process = std::make_unique<Process>();
  Fd out_write, err_write;
  if (!MakePipe(process->out_read, out_write) || !MakePipe(process->err_read, err_write)) {
    m_result.start_error = errno;
    return;
  }
  // Fewer wake-ups for tools that write tens of megabytes, and room for a whole small
  // listing while the caller does other work.
  ::fcntl(process->out_read.get(), F_SETPIPE_SZ, 1 << 20);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  {
    SpawnSetup setup(out_write.get(), err_write.get());
    bool denied = false;
    const std::string program = ProgramInOwnFolder(arguments[0], m_options.own_folder, &denied);
    int error = program.empty()
                    ? ::posix_spawnp(&process->pid, arguments[0].c_str(), setup.actions(),
                                     setup.attributes(), argv.data(), environ)
                    : ::posix_spawn(&process->pid, program.c_str(), setup.actions(),
                                    setup.attributes(), argv.data(), environ);
    // Found in the own folder but not executable, and nowhere else: as execvp does, say
    // so rather than that it is missing.
    if (error == ENOENT && denied) error = EACCES;
    if (error != 0) {
      m_result.start_error = error;
      return;
    }
  }
  m_result.started = true;
  AddRunningGroup(process->pid);
  // A stop that came while the tool was being started did not see its group yet.
  if (g_stopping.load()) ::kill(-process->pid, SIGKILL);
  process->deadline = Clock::now() + m_options.time_limit;
  process->exit_fd.Reset(static_cast<int>(::syscall(SYS_pidfd_open, process->pid, 0)));
  // Only the tool (and what it starts) holds the write ends now, so each pipe reports its
  // end once all of them are gone.
  m_process = std::move(process);
}

ConsoleToolRun::~ConsoleToolRun() {
  if (m_process) m_process->Kill();
}

ConsoleToolResult ConsoleToolRun::Finish() {
  if (!m_process) return std::move(m_result);
  Process& p = *m_process;
  bool out_cut = false, err_cut = false;
  size_t total = 0;
  const auto keep_output = [this](std::string_view piece) {
    if (m_options.on_output) {
      m_options.on_output(piece);
    } else {
      m_result.standard_output.append(piece);
    }
  };
  const auto keep_error = [this](std::string_view piece) { m_result.standard_error.append(piece); };
  bool stop = false;
  while (p.out_read.valid() || p.err_read.valid() || !p.reaped) {
    if (!p.reaped && !p.exit_fd.valid() && ::waitpid(p.pid, &p.status, WNOHANG) == p.pid) {
      p.reaped = true;
      continue;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(p.deadline - Clock::now()).count();
    if (left <= 0) {
      m_result.timed_out = true;
      stop = true;
      break;
    }
    int timeout = static_cast<int>(std::min<long long>(left, 1'000'000));
    if (!p.reaped && !p.exit_fd.valid()) timeout = std::min(timeout, 5);

    pollfd fds[4];
    nfds_t count = 0;
    int out_index = -1, err_index = -1, exit_index = -1, cancel_index = -1;
    if (m_options.cancel) {
      cancel_index = static_cast<int>(count);
      fds[count++] = {static_cast<int>(m_options.cancel->WaitHandle()), POLLIN, 0};
    }
    if (p.out_read.valid()) {
      out_index = static_cast<int>(count);
      fds[count++] = {p.out_read.get(), POLLIN, 0};
    }
    if (p.err_read.valid()) {
      err_index = static_cast<int>(count);
      fds[count++] = {p.err_read.get(), POLLIN, 0};
    }
    if (!p.reaped && p.exit_fd.valid()) {
      exit_index = static_cast<int>(count);
      fds[count++] = {p.exit_fd.get(), POLLIN, 0};
    }
    if (::poll(fds, count, timeout) < 0) {
      // EINTR, or a passing shortage (ENOMEM): try again; the time limit still holds.
      if (errno != EINTR) ::usleep(1000);
      continue;
    }
    if (cancel_index >= 0 && fds[cancel_index].revents != 0) {
      m_result.cancelled = true;
      stop = true;
      break;
    }
    if (out_index >= 0 && fds[out_index].revents != 0 &&
        !Drain(p.out_read.get(), true, out_cut, total, keep_output)) {
      p.out_read.Close();
    }
    if (err_index >= 0 && fds[err_index].revents != 0 &&
        !Drain(p.err_read.get(), false, err_cut, total, keep_error)) {
      p.err_read.Close();
    }
    if (exit_index >= 0 && fds[exit_index].revents != 0 &&
        ::waitpid(p.pid, &p.status, WNOHANG) == p.pid) {
      p.reaped = true;
    }
    if (total > m_options.max_output_bytes) {
      m_result.too_large = true;
      stop = true;
      break;
    }
  }

  if (stop) {
    p.Kill();
  } else if (WIFEXITED(p.status)) {
    m_result.exited = true;
    m_result.exit_status = WEXITSTATUS(p.status);
  } else if (WIFSIGNALED(p.status)) {
    m_result.signaled = true;
    m_result.signal = WTERMSIG(p.status);
  }
  m_process.reset();
  return std::move(m_result);
}

ConsoleToolResult RunConsoleTool(const std::vector<std::string>& arguments,
                                 const ConsoleToolOptions& options) {
  return ConsoleToolRun(arguments, options).Finish();
}

void StopAllTools() {
  g_stopping.store(true);
  for (std::atomic<pid_t>& slot : g_running_groups) {
    const pid_t group = slot.load();
    if (group > 0) ::kill(-group, SIGKILL);
  }
}

}  // namespace quillon
