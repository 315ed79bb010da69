/*
 * Tests, on Windows, how a program is started and watched by running a helper program that lies
 * beside the test binary in one of several modes, such as exit, stderr, big, hang, grandchild,
 * args, whoami and runner. Most tests go through RunTool. The hang tests read the pid file that
 * the helper writes and then wait for both the tool and its child to end. Cancellation goes
 * through a ToolCancel shared with a second thread. StopAllTools runs inside a death test so that
 * its effect stays within a child process.
 */
#include "tools/console_runner.h"

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/windows_text-win32.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/unusual_temp-win32.h"

namespace quillon {
namespace {

// The path is built on the first call only, from the folder the test program runs in.
const std::string& Helper() {
  static const std::string path = ProgramFolder() + "\\runner_test_helper.exe";
  return path;
}

// Arguments are taken by value so callers can pass braced lists; options default to an empty
// ConsoleToolOptions.
ConsoleToolResult RunTool(std::vector<std::string> arguments, ConsoleToolOptions options = {}) {
  return RunConsoleTool(arguments, options);
}

// FALSE lets the copy replace a file that already exists at the target.
void CopyExecutable(const std::string& from, const std::string& to) {
  ASSERT_TRUE(::CopyFileW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(), FALSE));
}

// CreateDirectoryW fails when the folder already exists, so each path must be new; the path goes
// into the failure message.
void MakeFolder(const std::string& path) {
  ASSERT_TRUE(::CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr)) << path;
}

// True once the process has ended, waiting up to ten seconds for a kill to take effect.
bool ProcessGoesAway(DWORD pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;  // already gone
  // Gives false when ten seconds pass first; the handle is closed in either case.
  const bool gone = ::WaitForSingleObject(process, 10'000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return gone;
}

// The helper's "hang" mode writes its own process id and its child's into pid_file.
void ExpectToolAndChildGone(const std::string& pid_file) {
  // The file holds two whitespace-separated numbers, the tool's id and then its child's; the
  // assertion fails when the helper never wrote both.
  std::istringstream pids(ReadWholeFile(pid_file));
  DWORD tool = 0, child = 0;
  ASSERT_TRUE(pids >> tool >> child);
  EXPECT_TRUE(ProcessGoesAway(tool));
  EXPECT_TRUE(ProcessGoesAway(child));
}

void WaitForFile(const std::string& path) {
  // Polls every 10 ms, at most 1000 times (about ten seconds), and returns quietly if the file
  // never shows, so the later read fails instead.
  for (int i = 0; i < 1000 && !PathExists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(ConsoleRunnerWin32Test, ExitStatuses) {
  // 100000 lies beyond 255, and the test expects the full exit code back, not a byte of it;
  // Succeeded holds only for 0.
  for (const int status : {0, 3, 255, 100000}) {
    const ConsoleToolResult result = RunTool({Helper(), "exit", std::to_string(status)});
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.exited);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, status);
    EXPECT_EQ(result.Succeeded(), status == 0);
  }
}

TEST(ConsoleRunnerWin32Test, CapturesBothStreamsAndGivesNoInput) {
  struct Case {
    std::string mode;
    std::string out;
    std::string err;
  };
  // Each case names a helper mode and the exact text expected on each stream; "noeol" shows that a
  // last line without its newline is kept as it is.
  const Case cases[] = {
      {"stderr", "", "only on stderr\n"},
      {"zero", "before", ""},
      {"noeol", "first\nlast", ""},
      {"stdin", "0 eof\n", ""},  // NUL: read at once to its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ConsoleToolResult result = RunTool({Helper(), c.mode});
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.standard_output, c.out);
    EXPECT_EQ(result.standard_error, c.err);
  }
}

TEST(ConsoleRunnerWin32Test, SeveralMegabytesOnBothStreamsArriveWholeAndInOrder) {
  const ConsoleToolResult result = RunTool({Helper(), "big", "6"});
  ASSERT_TRUE(result.Succeeded());
  // 6 << 20 is 6 MiB, the least the helper is expected to write for "big 6".
  ASSERT_GE(result.standard_output.size(), size_t{6} << 20);
  // Both streams carry the same text, so both pipes must be drained while the tool writes this
  // much.
  EXPECT_EQ(result.standard_error, result.standard_output);
  std::istringstream lines(result.standard_output);
  std::string line;
  long expected = 0;
  while (std::getline(lines, line)) {
    // Each line is a counter that starts at 0, so a lost or reordered piece shows as the first
    // line whose number is wrong.
    ASSERT_EQ(std::stol(line), expected) << "line " << expected;
    ++expected;
  }
  // Every line is expected to take 10 bytes with its newline, so for example 700000 lines must
  // make exactly 7000000 bytes.
  EXPECT_EQ(static_cast<size_t>(expected) * 10, result.standard_output.size());
}

TEST(ConsoleRunnerWin32Test, OutputBeyondTheLimitKillsTheTool) {
  ConsoleToolOptions options;
  options.max_output_bytes = size_t{1} << 20;
  const ConsoleToolResult result = RunTool({Helper(), "big", "64"}, options);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.too_large);
  EXPECT_FALSE(result.Succeeded());
  // Up to 2 MiB past the limit may arrive before the kill takes hold, which allows at most 3 MiB
  // here.
  EXPECT_LE(result.standard_output.size() + result.standard_error.size(),
            options.max_output_bytes + (size_t{2} << 20));
}

TEST(ConsoleRunnerWin32Test, WaitsForAGrandchildThatHoldsThePipe) {
  // The grandchild still holds the output pipe after the helper exits, and its line must still
  // arrive, so reading continues until every writer has closed the pipe.
  const ConsoleToolResult result = RunTool({Helper(), "grandchild", "300"});
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output, "parent\ngrandchild\n");
}

TEST(ConsoleRunnerWin32Test, OutputCanBeTakenPieceByPiece) {
  std::string pieces;
  ConsoleToolOptions options;
  // With on_output set, output goes to the callback and standard_output stays empty.
  options.on_output = [&pieces](std::string_view piece) { pieces.append(piece); };
  const ConsoleToolResult result = RunTool({Helper(), "big", "3"}, options);
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output, "");
  // The pieces joined together must equal what a second run without the callback captures.
  EXPECT_EQ(pieces, RunTool({Helper(), "big", "3"}).standard_output);
}

TEST(ConsoleRunnerWin32Test, AHangingToolAndWhatItStartedAreKilledAtTheLimit) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  ConsoleToolOptions options;
  // Hang mode never ends on its own, so only the time limit stops it.
  options.time_limit = std::chrono::milliseconds(3000);
  const ConsoleToolResult result = RunTool({Helper(), "hang", pid_file}, options);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timed_out);
  EXPECT_FALSE(result.Succeeded());
  // Both the tool and the child it started must be gone, not only the tool.
  ExpectToolAndChildGone(pid_file);
}

TEST(ConsoleRunnerWin32Test, ARunNeverFinishedIsKilledWithWhatItStarted) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  {
    // The run starts when it is built and is never finished, so leaving the block destroys it
    // while the tool hangs.
    ConsoleToolRun run({Helper(), "hang", pid_file}, {});
    // Waiting for the pid file makes sure the child exists before the destructor runs.
    WaitForFile(pid_file);
  }
  ExpectToolAndChildGone(pid_file);
}

TEST(ConsoleRunnerWin32Test, ACancelFromAnotherThreadKillsTheRunAtOnce) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  ToolCancel cancel;
  ConsoleToolOptions options;
  // A one-minute limit is set so that a pass shows the cancel worked rather than the timeout.
  options.time_limit = std::chrono::minutes(1);
  options.cancel = &cancel;
  // The canceller waits for the pid file so that the tool and its child are both running when the
  // cancel comes.
  std::thread canceller([&] {
    WaitForFile(pid_file);
    cancel.Cancel();
  });
  const ConsoleToolResult result = RunTool({Helper(), "hang", pid_file}, options);
  canceller.join();
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.timed_out);
  ExpectToolAndChildGone(pid_file);

  // Once cancelled, nothing more starts.
  const ConsoleToolResult later = RunTool({Helper(), "exit", "0"}, options);
  EXPECT_FALSE(later.started);
  EXPECT_TRUE(later.cancelled);
}

// Stops every run while one hangs; true when the run was killed with what it started and
// a later run was refused.
bool StopAllToolsDuringARun() {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  ConsoleToolResult result;
  // The run hangs on its own thread while this thread calls StopAllTools once the pids are
  // written.
  std::thread runner([&] {
    ConsoleToolOptions options;
    options.time_limit = std::chrono::minutes(1);
    result = RunTool({Helper(), "hang", pid_file}, options);
  });
  WaitForFile(pid_file);
  StopAllTools();
  runner.join();
  // After StopAllTools, a new run is refused with ECANCELED.
  const ConsoleToolResult later = RunTool({Helper(), "exit", "0"});
  std::istringstream pids(ReadWholeFile(pid_file));
  DWORD tool = 0, child = 0;
  // Every check is folded into one bool because this runs in the death test's child, whose exit
  // code carries the verdict.
  return result.started && !result.timed_out && !result.Succeeded() && !later.started &&
         later.start_error == ECANCELED && (pids >> tool >> child) && ProcessGoesAway(tool) &&
         ProcessGoesAway(child);
}

// StopAllTools cannot be taken back, so it runs in a process of its own.
TEST(ConsoleRunnerWin32DeathTest, StopAllToolsKillsTheRunsAndRefusesLaterOnes) {
  // The threadsafe style runs the child as a fresh run of the test program, which suits a test
  // that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The empty pattern places no demand on the child's stderr; only exit code 0 counts.
  EXPECT_EXIT(std::exit(StopAllToolsDuringARun() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleRunnerWin32Test, ToolsEndWhenTheProgramThatRanThemEnds) {
  // The helper's "runner" mode runs "hang" through the runner and then ends abruptly,
  // as a crash or a killed Quillon would: no code of its own cleans up.
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  // The test expects the helper in runner mode to end with status 7 while the hang tool it started
  // is still running.
  const ConsoleToolResult result = RunTool({Helper(), "runner", pid_file});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 7);
  // The tool and its child must end with the helper, though no code in the helper cleaned up after
  // them.
  ExpectToolAndChildGone(pid_file);
}

TEST(ConsoleRunnerWin32Test, ACommandFoundNowhereIsNotStarted) {
  ScopedTempDir dir;
  ConsoleToolOptions options;
  // The own folder is empty, so looking up a name there finds nothing.
  options.own_folder = dir.path();
  // The names cover a bare name to search for, a full path that does not exist, and an empty name.
  for (const std::string& name :
       {std::string("quillon-no-such-tool"), dir.File("missing"), std::string()}) {
    SCOPED_TRACE(name);
    const ConsoleToolResult result = RunTool({name}, options);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.start_error, 0);
    EXPECT_EQ(result.standard_output, "");
  }
  // Both names that cannot be found must report ENOENT; the empty name only needs some nonzero
  // error.
  EXPECT_EQ(RunTool({"quillon-no-such-tool"}, options).start_error, ENOENT);
  EXPECT_EQ(RunTool({dir.File("missing")}, options).start_error, ENOENT);
  // An empty argument list names no program, so nothing starts.
  EXPECT_FALSE(RunConsoleTool({}, options).started);
}

TEST(ConsoleRunnerWin32Test, AFileThatIsNoProgramIsNotStarted) {
  ScopedTempDir dir;
  // The file carries an .exe name but holds text, so starting it fails with some nonzero error
  // whose value is not pinned.
  ASSERT_TRUE(WriteWholeFile(dir.File("not-a-program.exe"), "just text\r\n"));
  const ConsoleToolResult result = RunTool({dir.File("not-a-program.exe")});
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.start_error, 0);
}

TEST(ConsoleRunnerWin32Test, ArgumentsReachTheToolUnchanged) {
  ScopedUnusualTemp temp;  // the tool's own path holds spaces and Chinese characters
  const std::string tool = temp.path() + "\\helper copy.exe";
  CopyExecutable(Helper(), tool);
  // The helper must get each argument back byte for byte, which requires quoting for the Windows
  // command line, including an empty argument kept as its own.
  const std::vector<std::string> arguments = {
      "a b",
      "",
      "say \"hi\"",
      "C:\\path with space\\",  // a trailing backslash before the closing quote
      "back\\\\\"slashes",      // backslashes before a quote
      "\\\\server\\share",      // leading backslashes, no quote
      "tab\there",
      "%PATH% ^& | < > *",                          // no shell sees these
      "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80",  // 你好 and a character outside GBK
  };
  std::vector<std::string> command = {tool, "args"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const ConsoleToolResult result = RunTool(command);
  ASSERT_TRUE(result.Succeeded()) << result.start_error;
  std::string expected;
  // Args mode prints each argument on its own line, so the empty argument gives an empty line.
  for (const std::string& argument : arguments) expected += argument + "\n";
  EXPECT_EQ(result.standard_output, expected);
}

TEST(ConsoleRunnerWin32Test, OwnFolderComesBeforeThePath) {
  ScopedUnusualTemp temp;
  const std::string own = temp.path() + "\\own";
  const std::string on_path = temp.path() + "\\on path";
  const std::string empty = temp.path() + "\\empty";
  for (const std::string& folder : {own, on_path, empty}) MakeFolder(folder);
  CopyExecutable(Helper(), own + "\\probe.exe");
  CopyExecutable(Helper(), on_path + "\\probe.exe");
  // PATH is read as wide characters and is null when unset; in that case the new PATH is on_path
  // followed by ";".
  const wchar_t* old_path = ::_wgetenv(L"PATH");
  ScopedEnv path("PATH", on_path + ";" + (old_path != nullptr ? WideToUtf8(old_path) : ""));

  // Whoami mode prints the path of the program that ran, which shows which copy the lookup picked.
  const std::pair<std::string, std::string> cases[] = {
      {own, own + "\\probe.exe\n"},
      {empty, on_path + "\\probe.exe\n"},  // not in the own folder: the search finds it
      {"", on_path + "\\probe.exe\n"},
  };
  for (const auto& [folder, expected] : cases) {
    SCOPED_TRACE(folder);
    ConsoleToolOptions options;
    options.own_folder = folder;
    // The bare name "probe" is expected to find probe.exe.
    const ConsoleToolResult result = RunTool({"probe", "whoami"}, options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.standard_output, expected);
  }
}

}  // namespace
}  // namespace quillon
