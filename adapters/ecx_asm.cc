// ecx_asm: the disassembler Quillon runs. It runs ndisasm with its own arguments and writes
// ndisasm's listing in the line form the listing reads: one line per instruction (the
// continuation lines of a long instruction joined to it), each ended by "\r\n". A large file
// is decoded by several ndisasm runs at once and stitched into exactly the listing of one
// run. ndisasm's messages go to standard error; the exit status is ndisasm's (128 + n when
// a signal ended it).

#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "adapters/disasm_run.h"

int main(int argc, char** argv) {
  // Whoever started us may be killed outright; ecx_asm and its ndisasm runs go with it.
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) return 126;
  // Buffers of megabytes come and go; keeping them in the heap reuses their pages instead
  // of mapping, faulting in and unmapping fresh ones each time.
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return quillon::RunDisasm(args, STDOUT_FILENO, STDERR_FILENO);
}
