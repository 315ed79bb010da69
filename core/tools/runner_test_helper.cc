// A program whose behaviour the console runner tests choose by its first argument.
//   big N          N MiB of numbered lines to stdout and as much to stderr, interleaved
//   stderr         a line on stderr only
//   zero           "before", a zero byte, "after"
//   noeol          two lines, the last without a line end
//   grandchild MS  exits at once; a child it started writes a line after MS ms, then exits
//   hang FILE      starts a child, writes "<own pid> <child pid>" to FILE, both sleep forever
//   exit N         exits with status N
//   signal N       raises signal N
//   stdin          reads standard input and prints how many bytes it had
//   fds            prints how many descriptors it holds open
//   args ...       prints each further argument on a line of its own

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::exit(3);
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Write(int fd, const std::string& text) { WriteAll(fd, text.data(), text.size()); }

[[noreturn]] void SleepForever() {
  for (;;) ::pause();
}

int Big(int mebibytes) {
  const size_t limit = static_cast<size_t>(mebibytes) << 20;
  std::string chunk;
  size_t written = 0;
  for (long line = 0; written < limit; ++line) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%09ld\n", line);
    chunk.append(text, static_cast<size_t>(n));
    if (chunk.size() >= 4096) {
      Write(STDOUT_FILENO, chunk);
      Write(STDERR_FILENO, chunk);
      written += chunk.size();
      chunk.clear();
    }
  }
  return 0;
}

int Hang(const char* file) {
  const pid_t child = ::fork();
  if (child < 0) return 2;
  if (child == 0) SleepForever();
  const std::string temp = std::string(file) + ".part";
  FILE* out = std::fopen(temp.c_str(), "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "%d %d\n", static_cast<int>(::getpid()), static_cast<int>(child));
  std::fclose(out);
  if (std::rename(temp.c_str(), file) != 0) return 2;
  SleepForever();
}

int CountDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return 2;
  int count = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  std::printf("%d\n", count - 1);  // less the directory's own descriptor
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  const char* value = argc > 2 ? argv[2] : "0";
  if (mode == "big") return Big(std::atoi(value));
  if (mode == "stderr") {
    Write(STDERR_FILENO, "only on stderr\n");
    return 0;
  }
  if (mode == "zero") {
    WriteAll(STDOUT_FILENO, "before\0after", 12);
    return 0;
  }
  if (mode == "noeol") {
    Write(STDOUT_FILENO, "first\nlast");
    return 0;
  }
  if (mode == "grandchild") {
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
      ::usleep(static_cast<useconds_t>(std::atoi(value)) * 1000);
      Write(STDOUT_FILENO, "grandchild\n");
      ::_exit(0);
    }
    Write(STDOUT_FILENO, "parent\n");
    return 0;
  }
  if (mode == "hang") return Hang(value);
  if (mode == "exit") return std::atoi(value);
  if (mode == "signal") {
    ::raise(std::atoi(value));
    return 2;
  }
  if (mode == "stdin") {
    char buffer[256];
    size_t total = 0;
    ssize_t n;
    while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
    std::printf("%zu%s\n", total, n == 0 ? " eof" : " error");
    return 0;
  }
  if (mode == "fds") return CountDescriptors();
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  return 2;
}
