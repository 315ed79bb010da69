// ecx_asm: the disassembler Quillon runs. It runs ndisasm with its own arguments and copies
// ndisasm's standard output in the line form the listing reads: one line per instruction
// (the continuation lines of a long instruction joined to it), each ended by "\r\n".
// Standard error goes straight through; the exit status is ndisasm's (128 + n when a signal
// ended it).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/disasm_lines.h"

extern char** environ;

namespace {

bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    std::perror("ecx_asm: pipe");
    return 126;
  }
  // Fewer, larger reads: ndisasm writes tens of megabytes for a few megabytes of code.
  ::fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);

  std::vector<char*> args;
  args.push_back(const_cast<char*>("ndisasm"));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);

  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, "ndisasm", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (error != 0) {
    ::close(pipe_fds[0]);
    if (error == ENOENT) {
      std::fprintf(stderr, "ecx_asm: ndisasm not found on PATH; install nasm\n");
      return 127;
    }
    std::fprintf(stderr, "ecx_asm: cannot run ndisasm: %s\n", std::strerror(error));
    return 126;
  }

  std::vector<char> in(1 << 18);
  std::string out;
  out.reserve(2 * in.size());
  quillon::DisasmLineJoiner joiner;
  bool output_ok = true;
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], in.data(), in.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.clear();
    joiner.Add(std::string_view(in.data(), static_cast<size_t>(n)), &out);
    if (!WriteAll(out)) {
      output_ok = false;  // Our reader went away; stop ndisasm rather than let it block.
      ::kill(pid, SIGTERM);
      break;
    }
  }
  ::close(pipe_fds[0]);
  if (output_ok) {
    out.clear();
    joiner.Finish(&out);
    output_ok = WriteAll(out);
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 126;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  if (!output_ok) return 1;
  return WEXITSTATUS(status);
}
