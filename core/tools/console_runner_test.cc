/*
 * Tests, on POSIX, how a program is started and watched by running a helper program beside the
 * test binary in modes such as exit, signal, big, hang, grandchild and args. The results are
 * checked for exit status or signal, the text captured from both streams, limits on time and
 * output, cancellation, and what happens to a run that is never finished. Hang tests read the pid
 * file that the helper writes. They then check that the tool has been reaped and that its child is
 * gone. Lookup tests create folders and files in a temporary directory and set PATH to show that
 * the own folder is searched first.
 */
#include "tools/console_runner.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "testsupport/process_gone.h"
#include "testsupport/scoped_env.h"
#include "testsupport/scoped_temp_dir.h"

namespace quillon {
namespace {

// The path is built on the first call only.
const std::string& Helper() {
  static const std::string path = ProgramFolder() + "/runner_test_helper";
  return path;
}

ConsoleToolResult RunTool(std::vector<std::string> arguments, ConsoleToolOptions options = {}) {
  return RunConsoleTool(arguments, options);
}

// The copy is made by reading and writing the whole file, then set to 0755 (rwxr-xr-x) so it can
// be run.
void CopyExecutable(const std::string& from, const std::string& to) {
  ASSERT_TRUE(WriteWholeFile(to, ReadWholeFile(from)));
  ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
}

// The helper's "hang" mode writes its own pid and its child's into pid_file. The tool is
// our child: it must already be reaped, not merely dying; its child must go away too.
void ExpectToolReapedAndChildGone(const std::string& pid_file) {
  std::istringstream pids(ReadWholeFile(pid_file));
  pid_t tool = 0, child = 0;
  ASSERT_TRUE(pids >> tool >> child);
  // errno is cleared so that the check below sees only what kill set.
  errno = 0;
  // Signal 0 only tests whether the process exists, and a zombie still passes, so -1 with ESRCH
  // shows the runner has waited for the tool as well as killed it.
  EXPECT_EQ(::kill(tool, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // The child is not this process's own child, so the test can only wait for it to disappear.
  EXPECT_TRUE(ProcessGoesAway(child));
}

TEST(ConsoleRunnerTest, ExitStatusesAndSignals) {
  struct Case {
    std::vector<std::string> arguments;
    bool exited;
    int status;
    bool signaled;
    int signal;
  };
  // In signal mode the helper is expected to die of the signal it is given, so it never exits and
  // exit_status stays 0.
  const Case cases[] = {
      {{Helper(), "exit", "0"}, true, 0, false, 0},
      {{Helper(), "exit", "3"}, true, 3, false, 0},
      {{Helper(), "exit", "255"}, true, 255, false, 0},
      {{Helper(), "signal", std::to_string(SIGTERM)}, false, 0, true, SIGTERM},
      {{Helper(), "signal", std::to_string(SIGKILL)}, false, 0, true, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
    const ConsoleToolResult result = RunTool(c.arguments);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(result.too_large);
    EXPECT_EQ(result.exited, c.exited);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.signaled, c.signaled);
    EXPECT_EQ(result.signal, c.signal);
    // Only a normal exit with status 0 succeeds; a death by signal never does.
    EXPECT_EQ(result.Succeeded(), c.exited && c.status == 0);
  }
}

TEST(ConsoleRunnerTest, CapturesBothStreams) {
  struct Case {
    std::string mode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"stderr", "", "only on stderr\n"}, {"zero", "before", ""}, {"noeol", "first\nlast", ""},
      {"stdin", "0 eof\n", ""},           {"fds", "3\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ConsoleToolResult result = RunTool({Helper(), c.mode});
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.standard_output, c.out);
    EXPECT_EQ(result.standard_error, c.err);
  }
}

TEST(ConsoleRunnerTest, SeveralMegabytesOnBothStreamsArriveWholeAndInOrder) {
  // For "big 6" the helper is expected to write at least 6 MiB, the same text on both streams.
  const ConsoleToolResult result = RunTool({Helper(), "big", "6"});
  ASSERT_TRUE(result.Succeeded());
  ASSERT_GE(result.standard_output.size(), size_t{6} << 20);
  EXPECT_EQ(result.standard_error, result.standard_output);
  std::istringstream lines(result.standard_output);
  std::string line;
  long expected = 0;
  while (std::getline(lines, line)) {
    // Lines count up from 0, so a lost or reordered piece shows at the first wrong number.
    ASSERT_EQ(std::stol(line), expected) << "line " << expected;
    ++expected;
  }
  // Each line takes 10 bytes with its newline; 700000 lines must make exactly 7000000 bytes.
  EXPECT_EQ(static_cast<size_t>(expected) * 10, result.standard_output.size());
}

TEST(ConsoleRunnerTest, OutputBeyondTheLimitKillsTheTool) {
  ConsoleToolOptions options;
  // 1 MiB limit against a helper asked for far more.
  options.max_output_bytes = size_t{1} << 20;
  const ConsoleToolResult result = RunTool({Helper(), "big", "64"}, options);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.too_large);
  EXPECT_FALSE(result.Succeeded());
  // Up to 2 MiB past the limit may arrive before the kill, so at most 3 MiB is allowed here.
  EXPECT_LE(result.standard_output.size() + result.standard_error.size(),
            options.max_output_bytes + (size_t{2} << 20));
}

TEST(ConsoleRunnerTest, WaitsForAGrandchildThatHoldsThePipe) {
  // The output of a grandchild that outlives the helper must still be read, so reading ends only
  // when the pipe closes.
  const ConsoleToolResult result = RunTool({Helper(), "grandchild", "300"});
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output, "parent\ngrandchild\n");
}

TEST(ConsoleRunnerTest, AHangingToolAndWhatItStartedAreKilledAtTheLimit) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  ConsoleToolOptions options;
  // Hang mode never ends on its own; only the 1500 ms limit stops it.
  options.time_limit = std::chrono::milliseconds(1500);
  const ConsoleToolResult result = RunTool({Helper(), "hang", pid_file}, options);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.timed_out);
  // A tool killed at the limit never exited by itself.
  EXPECT_FALSE(result.exited);
  EXPECT_FALSE(result.Succeeded());

  ExpectToolReapedAndChildGone(pid_file);
}

TEST(ConsoleRunnerTest, ACancelFromAnotherThreadKillsTheRunAtOnce) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  ToolCancel cancel;
  ConsoleToolOptions options;
  // A one-minute limit is set so that a pass proves the cancel acted rather than the timeout.
  options.time_limit = std::chrono::minutes(1);
  options.cancel = &cancel;
  std::thread canceller([&] {
    // The cancel waits for the pid file (up to about ten seconds) so the child is already running.
    for (int i = 0; i < 1000 && !PathExists(pid_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancel.Cancel();
  });
  const ConsoleToolResult result = RunTool({Helper(), "hang", pid_file}, options);
  canceller.join();
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.timed_out);
  EXPECT_FALSE(result.Succeeded());
  ExpectToolReapedAndChildGone(pid_file);

  // Once cancelled, nothing more starts.
  const ConsoleToolResult later = RunTool({Helper(), "exit", "0"}, options);
  EXPECT_FALSE(later.started);
  EXPECT_TRUE(later.cancelled);
}

TEST(ConsoleRunnerTest, OutputCanBeTakenPieceByPiece) {
  // The callback is checked in two modes; in each, the joined pieces must equal a plain run byte
  // for byte.
  for (const std::string& mode : {std::string("big"), std::string("zero")}) {
    SCOPED_TRACE(mode);
    std::string pieces;
    ConsoleToolOptions options;
    options.on_output = [&pieces](std::string_view piece) { pieces.append(piece); };
    const ConsoleToolResult result = RunTool({Helper(), mode, "3"}, options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(pieces, RunTool({Helper(), mode, "3"}).standard_output);
  }
}

TEST(ConsoleRunnerTest, ARunNeverFinishedIsKilledWithWhatItStarted) {
  ScopedTempDir dir;
  const std::string pid_file = dir.File("pids");
  {
    // Built and never finished: leaving the block destroys the run while the tool hangs.
    ConsoleToolRun run({Helper(), "hang", pid_file}, {});
    for (int i = 0; i < 1000 && !PathExists(pid_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The destructor alone must have killed and reaped the tool and removed its child.
  ExpectToolReapedAndChildGone(pid_file);
}

TEST(ConsoleRunnerTest, ACommandFoundNowhereIsNotStarted) {
  ScopedTempDir dir;
  ConsoleToolOptions options;
  // The own folder is empty, so no name resolves there.
  options.own_folder = dir.path();
  for (const std::string& name :
       {std::string("quillon-no-such-tool"), dir.File("missing"), std::string()}) {
    SCOPED_TRACE(name);
    const ConsoleToolResult result = RunTool({name}, options);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.start_error, 0);
    EXPECT_EQ(result.standard_output, "");
  }
  // A bare name found neither in the own folder nor on PATH gives ENOENT.
  EXPECT_EQ(RunTool({"quillon-no-such-tool"}, options).start_error, ENOENT);
  EXPECT_FALSE(RunConsoleTool({}, options).started);
}

TEST(ConsoleRunnerTest, AToolThatMayNotBeExecutedIsNamedSo) {
  ScopedTempDir dir;
  ConsoleToolOptions options;
  options.own_folder = dir.path();
  // The file exists but mode 0644 has no execute bit; EACCES rather than ENOENT shows that it was
  // found and refused.
  ASSERT_TRUE(WriteWholeFile(dir.File("quillon-locked-tool"), "#!/bin/sh\n"));
  ASSERT_EQ(::chmod(dir.File("quillon-locked-tool").c_str(), 0644), 0);
  for (const std::string& name :
       {std::string("quillon-locked-tool"), dir.File("quillon-locked-tool")}) {
    SCOPED_TRACE(name);
    const ConsoleToolResult result = RunTool({name}, options);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.start_error, EACCES);
  }
}

TEST(ConsoleRunnerTest, PathsAndArgumentsWithSpacesStayWhole) {
  ScopedTempDir dir;
  const std::string folder = dir.File("tool folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string tool = folder + "/helper copy";
  CopyExecutable(Helper(), tool);
  // Quotes, semicolon, $HOME and * must come through literally, so no shell may handle them; the
  // empty last argument prints as an empty line.
  const ConsoleToolResult result = RunTool({tool, "args", "a b", "'c' \"d\"; $HOME *", ""});
  EXPECT_TRUE(result.Succeeded());
  EXPECT_EQ(result.standard_output, "a b\n'c' \"d\"; $HOME *\n\n");

  ConsoleToolOptions options;
  options.own_folder = folder;
  // A bare name that holds a space must still be found in the own folder.
  EXPECT_EQ(RunTool({"helper copy", "args", "x"}, options).standard_output, "x\n");
}

TEST(ConsoleRunnerTest, OwnFolderComesBeforePath) {
  ScopedTempDir dir;
  const std::string own = dir.File("own");
  const std::string on_path = dir.File("on_path");
  const std::string empty = dir.File("empty");
  for (const std::string& folder : {own, on_path, empty}) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  }
  CopyExecutable(Helper(), own + "/probe");
  // The PATH copy is a script that prints "from-path" whatever it is given, while the own copy
  // prints the argument "own", so the output shows which one ran.
  ASSERT_TRUE(WriteWholeFile(on_path + "/probe", "#!/bin/sh\necho from-path\n"));
  ASSERT_EQ(::chmod((on_path + "/probe").c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  // on_path goes first on PATH; when PATH is unset, the value is on_path followed by ":".
  ScopedEnv path("PATH", on_path + ":" + (old_path != nullptr ? old_path : ""));

  const std::pair<std::string, std::string> cases[] = {
      {own, "own\n"},
      {empty, "from-path\n"},  // not in the own folder: PATH is searched
      {"", "from-path\n"},
  };
  for (const auto& [folder, expected] : cases) {
    SCOPED_TRACE(folder);
    ConsoleToolOptions options;
    options.own_folder = folder;
    // Each case differs only in own_folder: a folder that holds probe, an empty folder, or none.
    const ConsoleToolResult result = RunTool({"probe", "args", "own"}, options);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.standard_output, expected);
  }
}

}  // namespace
}  // namespace quillon
