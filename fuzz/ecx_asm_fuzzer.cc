// Any bytes as code for ecx_asm: decoded by several ndisasm runs at once and stitched, the
// listing is exactly that of one ndisasm run over the same file, its lines joined. The
// first byte chooses the mode and the number of runs, the second how far each run starts
// before its share; the rest is the file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/disasm_lines.h"
#include "adapters/disasm_run.h"
#include "fuzz_check.h"

extern char** environ;

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

int Memory(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  return fd;
}

// One plain ndisasm run, its standard output into out_fd.
int PlainRun(const std::vector<std::string>& args, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  std::vector<char*> argv = {const_cast<char*>("ndisasm")};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  FUZZ_CHECK(::posix_spawnp(&pid, "ndisasm", &actions, nullptr, argv.data(), environ) == 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  FUZZ_CHECK(::waitpid(pid, &status, 0) == pid);
  return status;
}

// The file ndisasm reads: one in the working directory, written anew for every input.
constexpr char kInputPath[] = "ecx_asm_fuzzer.code";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kModes[] = {"16", "32", "64"};
  const char* mode = kModes[data[0] % 3];
  quillon::DisasmRunOptions options;
  options.min_split_bytes = 0;
  options.min_piece_bytes = 1;
  options.runs = 2 + data[0] / 3 % 9;
  options.overlap = data[1];
  const std::string_view code(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string path = kInputPath;
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(file >= 0);
  FUZZ_CHECK(::write(file, code.data(), code.size()) == static_cast<ssize_t>(code.size()));
  ::close(file);

  const std::vector<std::string> args = {"-b", mode, path};
  const int plain = Memory("plain");
  FUZZ_CHECK(PlainRun(args, plain) == 0);
  const std::string expected = quillon::JoinDisasmLines(ReadAll(plain));
  ::close(plain);

  const int out = Memory("out");
  const int err = Memory("err");
  quillon::DisasmRunStats stats;
  FUZZ_CHECK(quillon::RunDisasm(args, out, err, options, &stats) == 0);
  FUZZ_CHECK(ReadAll(err).empty());
  FUZZ_CHECK(ReadAll(out) == expected);
  ::close(out);
  ::close(err);
  return 0;
}
