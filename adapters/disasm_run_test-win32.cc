// ecx_asm's decode in pieces on Windows, against one run of the real ndisasm.exe.

#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/disasm_lines.h"
#include "adapters/disasm_run.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/windows_text-win32.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"
#include "tools/console_runner.h"

namespace quillon {
namespace {

size_t Processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) return 1;
  return static_cast<size_t>(std::popcount(static_cast<uint64_t>(process_mask)));
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// inheritable: for a child's standard handles. Otherwise every child started meanwhile
// would hold the file open too.
HANDLE CreateOutput(const std::string& path, bool inheritable) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, inheritable ? TRUE : FALSE};
  return ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What was written through file (or a child's copy of it), read through the same handle:
// under wine a child's handles may still be open for a moment after its end has been
// signalled, and opening the file again would fail on them.
std::string ReadBack(HANDLE file) {
  std::string text;
  LARGE_INTEGER start{};
  ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  ::CloseHandle(file);
  return text;
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
  DisasmRunStats stats;
};

class DisasmRunWin32Test : public testing::Test {
 protected:
  Result Ours(const std::vector<std::string>& args, const DisasmRunOptions& options = {}) {
    Result result;
    const std::string out_path = m_dir.File("ours.out");
    const std::string err_path = m_dir.File("ours.err");
    const int out = ::_open_osfhandle(reinterpret_cast<intptr_t>(CreateOutput(out_path, false)), 0);
    const int err = ::_open_osfhandle(reinterpret_cast<intptr_t>(CreateOutput(err_path, false)), 0);
    EXPECT_GE(out, 0);
    EXPECT_GE(err, 0);
    result.status = RunDisasm(args, out, err, options, &result.stats);
    ::_close(out);
    ::_close(err);
    result.out = ReadWholeFile(out_path);
    result.err = ReadWholeFile(err_path);
    return result;
  }

  // ndisasm.exe alone, its standard output into a file; the listing with its lines joined.
  Result OneRun(const std::vector<std::string>& args) {
    Result result;
    const std::string out_path = m_dir.File("one.out");
    const std::string err_path = m_dir.File("one.err");
    const HANDLE out = CreateOutput(out_path, true);
    const HANDLE err = CreateOutput(err_path, true);
    std::vector<std::wstring> arguments;
    for (const std::string& arg : args) arguments.push_back(Utf8ToWide(arg));
    const std::wstring program = Utf8ToWide(ProgramFolder() + "\\ndisasm.exe");
    std::wstring command = BuildCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    EXPECT_TRUE(started);
    if (!started) {
      ::CloseHandle(out);
      ::CloseHandle(err);
      return result;
    }
    ::CloseHandle(info.hThread);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(info.hProcess, &status);
    ::CloseHandle(info.hProcess);
    result.status = static_cast<int>(status);
    result.out = JoinDisasmLines(ReadBack(out));
    result.err = ReadBack(err);
    return result;
  }

  // ecx_asm.exe beside the stand-in as ndisasm.exe, in the test's folder.
  void UseStandIn() {
    ASSERT_TRUE(::CopyFileW(Utf8ToWide(ProgramFolder() + "\\ecx_asm.exe").c_str(),
                            Utf8ToWide(m_dir.File("ecx_asm.exe")).c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(Utf8ToWide(ProgramFolder() + "\\ndisasm_stand_in.exe").c_str(),
                            Utf8ToWide(m_dir.File("ndisasm.exe")).c_str(), FALSE));
  }

  std::string WriteInput(const std::string& bytes) {
    const std::string path = m_dir.File("input.bin");
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return path;
  }

  ScopedTempDir m_dir;
};

TEST_F(DisasmRunWin32Test, RandomInputsAcrossTheThresholdMatchOneRunInEveryMode) {
  const size_t processors = Processors();
  struct Case {
    size_t size;
    std::vector<std::string> options;  // before the file
    size_t runs;                       // asked for; 0: one per processor
    size_t expected_runs;
  };
  const Case cases[] = {
      // Below 64 KiB: one plain run, however many are asked for.
      {65535, {"-b", "32"}, 3, 1},
      {65536, {"-b", "16", "-o", "0x7C00"}, 2, 2},
      {65536 + 4099, {"-b", "64", "-o", "0x401000"}, 3, 3},
      {200000, {"-b", "32", "-o", "256"}, 3, 3},
      {200000, {"-o", "0x140001000", "-b", "64"}, 2, 2},
      {200000, {"-b", "16"}, 8, 8},
      {size_t{1} << 20, {"-b", "32"}, 0, std::min<size_t>(processors, 64)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(WriteInput(RandomBytes(c.size, static_cast<uint32_t>(c.size + c.runs))));
    SCOPED_TRACE(testing::Message()
                 << c.size << " bytes, " << c.options[1] << " bits, " << c.runs << " runs");
    DisasmRunOptions options;
    options.runs = c.runs;
    const Result expected = OneRun(args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_GT(expected.out.size(), c.size * 8);
    const Result ours = Ours(args, options);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    EXPECT_EQ(ours.stats.runs, c.expected_runs);
    // Random code falls into step within the overlap: later runs take over.
    if (c.expected_runs > 1) {
      EXPECT_GE(ours.stats.handovers, 1u);
    } else {
      EXPECT_EQ(ours.stats.handovers, 0u);
    }
    if (ours.out != expected.out) {
      size_t at = 0;
      while (at < ours.out.size() && at < expected.out.size() && ours.out[at] == expected.out[at]) {
        ++at;
      }
      const size_t line =
          expected.out.rfind('\n', at) == std::string::npos ? 0 : expected.out.rfind('\n', at) + 1;
      ADD_FAILURE() << "first difference in the line\n"
                    << expected.out.substr(line, expected.out.find('\n', at) - line) << "\nours:\n"
                    << ours.out.substr(line, ours.out.find('\n', at) - line);
    }
  }
}

TEST_F(DisasmRunWin32Test, AnInputNdisasmCannotOpenFailsAsOneRunDoes) {
  const std::string file = WriteInput(RandomBytes(100000, 5));
  // Held without sharing: every run fails to open it, the plain one too.
  const HANDLE lock = ::CreateFileW(Utf8ToWide(file).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const std::vector<std::string> args = {"-b", "32", "-o", "0x1000", file};
  const Result expected = OneRun(args);
  DisasmRunOptions options;
  options.runs = 3;
  const Result ours = Ours(args, options);
  ::CloseHandle(lock);
  EXPECT_NE(expected.status, 0);
  EXPECT_NE(expected.err.find("unable to open"), std::string::npos) << expected.err;
  EXPECT_EQ(ours.stats.runs, 3u);
  EXPECT_EQ(ours.status, expected.status);
  EXPECT_EQ(ours.err, expected.err);
  EXPECT_EQ(ours.out, expected.out);
}

TEST_F(DisasmRunWin32Test, ALaterRunThatFailsFailsTheWholeDecodeWithItsMessageAndStatus) {
  if (Processors() < 2) GTEST_SKIP() << "one processor: ecx_asm starts one run";
  // The stand-in's later runs fail while the plain one is still at work.
  UseStandIn();
  const std::string file = WriteInput(RandomBytes(100000, 6));
  ConsoleToolOptions options;
  options.own_folder = m_dir.path();
  const DWORD begin = ::GetTickCount();
  const ConsoleToolResult result = RunConsoleTool({"ecx_asm", "-b", "32", file}, options);
  const DWORD elapsed = ::GetTickCount() - begin;
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(result.standard_error, "ndisasm: cannot read piece\n");
  EXPECT_EQ(result.standard_output, "");
  // It did not wait for the plain run to end.
  EXPECT_LT(elapsed, 3000u);
}

size_t ProcessesNamed(const wchar_t* name) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return SIZE_MAX;
  size_t count = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (bool more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (::lstrcmpiW(entry.szExeFile, name) == 0) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

TEST_F(DisasmRunWin32Test, EveryRunEndsWhenEcxAsmIsKilled) {
  if (Processors() < 2) GTEST_SKIP() << "one processor: ecx_asm starts one run";
  UseStandIn();
  const std::string file = WriteInput(RandomBytes(100000, 7));
  ScopedEnv hang("STAND_IN_HANG", "1");
  ASSERT_EQ(ProcessesNamed(L"ndisasm.exe"), 0u);
  // Started in no job of ours and killed alone: only its own job can end its runs.
  const std::wstring program = Utf8ToWide(m_dir.File("ecx_asm.exe"));
  std::wstring command = BuildCommandLine(program, {L"-b", L"32", Utf8ToWide(file)});
  // Its standard handles lead nowhere: runs left behind must not hold the test's own.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nowhere =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nowhere, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION info{};
  const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  ::CloseHandle(nowhere);
  ASSERT_TRUE(started);
  ::CloseHandle(info.hThread);
  size_t seen = 0;
  for (int i = 0; i < 100 && seen < 2; ++i) {
    ::Sleep(50);
    seen = ProcessesNamed(L"ndisasm.exe");
  }
  ::TerminateProcess(info.hProcess, 1);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::CloseHandle(info.hProcess);
  EXPECT_EQ(seen, 2u);
  size_t left = SIZE_MAX;
  for (int i = 0; i < 50 && left != 0; ++i) {
    left = ProcessesNamed(L"ndisasm.exe");
    if (left != 0) ::Sleep(100);
  }
  EXPECT_EQ(left, 0u);
  // Whatever is left would sleep forever.
  if (left != 0) ::system("taskkill /f /im ndisasm.exe >NUL 2>&1");
}

}  // namespace
}  // namespace quillon
