// Times the disassembly of 1 MiB of random bytes as Quillon runs it (the runner, ecx_asm.exe
// and ndisasm.exe, output read from the pipe) against ndisasm.exe alone writing to a file,
// both from this one process, in alternating rounds. Prints each round and the median
// ratio. Run from the folder that holds ecx_asm.exe and ndisasm.exe.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/temp_path.h"
#include "platform/windows_text-win32.h"
#include "tools/console_runner.h"

namespace {

double Seconds() {
  // The frequency is read once, on the first call, by a static initialized from a lambda. Only
  // differences between two calls carry meaning.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// ndisasm.exe with its standard output going straight to a file, as "ndisasm ... > out".
bool RunNdisasmToFile(const std::string& folder, const std::string& input,
                      const std::string& output) {
  // The handle is made inheritable, and bInheritHandles is TRUE below, so that ndisasm gets the
  // file as its standard output.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // CREATE_ALWAYS truncates listing.txt each round, so every round writes the whole listing.
  HANDLE out = ::CreateFileW(quillon::Utf8ToWide(output).c_str(), GENERIC_WRITE, 0, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring program = quillon::Utf8ToWide(folder + "\\ndisasm.exe");
  // CreateProcessW may modify the command line, so it needs a writable buffer; the first token
  // serves as the child's program name.
  std::wstring command = L"ndisasm.exe -b 32 \"" + quillon::Utf8ToWide(input) + L"\"";
  PROCESS_INFORMATION info{};
  const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  ::CloseHandle(out);
  if (!started) return false;
  ::CloseHandle(info.hThread);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  // Starts at 1 so that a failed GetExitCodeProcess counts as a failure.
  DWORD status = 1;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);
  return status == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // The upper middle for an even count; main always gives at least one value.
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for text that is not a number, and std::max raises that to one round; the
  // default is 7.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string folder = quillon::ProgramFolder();
  quillon::TempPaths paths = quillon::ReserveTempPaths(quillon::SystemTempDirectory());
  if (paths.directory.empty()) return 1;
  std::string bytes(size_t{1} << 20, '\0');
  std::mt19937 random(14);
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  const std::string listing_file = paths.directory + "\\listing.txt";
  if (!quillon::WriteWholeFile(paths.binary_path, bytes)) return 1;

  std::vector<double> quillon_times, ndisasm_times, ratios;
  for (int round = 0; round < rounds; ++round) {
    double start = Seconds();
    quillon::ConsoleToolOptions options;
    options.own_folder = folder;
    // A generous limit, so that a slow machine does not cut short a round.
    options.time_limit = std::chrono::milliseconds(120'000);
    const quillon::ConsoleToolResult run =
        quillon::RunConsoleTool({"ecx_asm", "-b", "32", paths.binary_path}, options);
    const double through_runner = Seconds() - start;
    // Empty output also counts as a failure, since the round would then time nothing useful.
    if (!run.Succeeded() || run.standard_output.empty()) {
      std::fprintf(stderr, "ecx_asm failed: %s\n", run.standard_error.c_str());
      return 1;
    }
    start = Seconds();
    if (!RunNdisasmToFile(folder, paths.binary_path, listing_file)) {
      std::fprintf(stderr, "ndisasm.exe failed\n");
      return 1;
    }
    const double alone = Seconds() - start;
    quillon_times.push_back(through_runner);
    ndisasm_times.push_back(alone);
    // The ratio is taken per round, and its median is printed rather than the ratio of the
    // medians.
    ratios.push_back(through_runner / alone);
    std::printf("round %d: runner + ecx_asm %.3f s, ndisasm alone %.3f s, ratio %.3f\n", round + 1,
                through_runner, alone, through_runner / alone);
  }
  std::printf("median: runner + ecx_asm %.3f s, ndisasm alone %.3f s, ratio %.3f\n",
              Median(quillon_times), Median(ndisasm_times), Median(ratios));
  // Reached only after all rounds succeed; the early returns leave the reserved paths in place.
  quillon::ReleaseTempPaths(paths);
  return 0;
}
