// eax_asm: the assembler Quillon runs. It is nasm under another name: the arguments go to
// nasm unchanged, and nasm's output file, standard error and exit status are its own. nasm
// runs with a bound on the file it may write and on the memory it may take, so that no
// source can fill the disk or the memory before the time limit stops it, and it dies with
// the program that started it.

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/tool_limits.h"

namespace {

// Lowers the soft limit of resource to at most value; a lower limit already set stays.
bool LowerLimit(int resource, rlim_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value) value = limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= value) return true;
  limit.rlim_cur = value;
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

int main(int, char** argv) {
  // nasm is this process after the exec below, and keeps this request: when the program that
  // started it ends, however it ends (SIGKILL too), the kernel kills nasm.
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) std::_Exit(126);
  // Nothing here allocates: a sanitizer build has reserved far more address space than the
  // memory bound, and could map nothing after it. For the same reason every way out below is
  // _Exit, which skips exit handlers (a sanitizer build's leak check among them); standard
  // error is unbuffered, so nothing is lost. nasm gets this program's own argument vector,
  // which is already terminated by a null pointer.
  argv[0] = const_cast<char*>("nasm");
  // A write past the file bound ends nasm at once through SIGXFSZ, whatever its caller had
  // set for that signal; no core file is written for it.
  ::signal(SIGXFSZ, SIG_DFL);
  if (!LowerLimit(RLIMIT_CORE, 0) || !LowerLimit(RLIMIT_FSIZE, quillon::kMaxAssemblerFileBytes) ||
      !LowerLimit(RLIMIT_AS, quillon::kMaxAssemblerMemoryBytes)) {
    std::fprintf(stderr, "eax_asm: cannot limit nasm: %s\n", std::strerror(errno));
    std::_Exit(126);
  }
  ::execvp("nasm", argv);
  const int error = errno;
  if (error == ENOENT) {
    std::fprintf(stderr, "eax_asm: nasm not found on PATH; install nasm\n");
    std::_Exit(127);
  }
  std::fprintf(stderr, "eax_asm: cannot run nasm: %s\n", std::strerror(error));
  std::_Exit(126);
}
