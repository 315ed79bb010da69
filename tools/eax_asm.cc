// eax_asm: the assembler Quillon runs. It is nasm under another name: the arguments go to
// nasm unchanged, and nasm's output file, standard error and exit status are its own.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(const_cast<char*>("nasm"));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execvp("nasm", args.data());
  const int error = errno;
  if (error == ENOENT) {
    std::fprintf(stderr, "eax_asm: nasm not found on PATH; install nasm\n");
    return 127;
  }
  std::fprintf(stderr, "eax_asm: cannot run nasm: %s\n", std::strerror(error));
  return 126;
}
