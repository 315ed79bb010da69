// Stopping the real program while nasm works for it: a termination signal ends it as
// closing the window does, and no tool outlives it, even when it is killed outright.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/window_places.h"
#include "testsupport/x11_driver.h"

namespace quillon {
namespace {

using std::chrono::steady_clock;

// Name and parent of a process, from /proc; nothing once it is gone or a zombie.
struct ProcessInfo {
  std::string name;
  pid_t parent = 0;
};
std::optional<ProcessInfo> LiveProcess(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return std::nullopt;
  const size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  char state = 0;
  ProcessInfo info{text.substr(open + 1, close - open - 1)};
  rest >> state >> info.parent;
  if (state == 'Z' || state == 'X') return std::nullopt;
  return info;
}

// The live children of parent.
std::vector<std::pair<pid_t, std::string>> Children(pid_t parent) {
  std::vector<std::pair<pid_t, std::string>> children;
  for (const std::string& entry : DirectoryEntries("/proc")) {
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(entry);
    const std::optional<ProcessInfo> info = LiveProcess(pid);
    if (info && info->parent == parent) children.emplace_back(pid, info->name);
  }
  return children;
}

// Waits up to timeout until pid is gone; true when it is.
bool WaitUntilGone(pid_t pid, std::chrono::seconds timeout) {
  const auto end = steady_clock::now() + timeout;
  while (LiveProcess(pid)) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

struct SlowRun {
  pid_t quillon = 0;
  pid_t nasm = 0;
  std::string private_dir;
};

// Starts quillon and has it assemble a source that keeps nasm busy for far longer than the
// test takes; gives the program and its nasm once nasm runs.
void StartSlowAssembly(const ScopedTempDir& temp, const ScopedTempDir& runtime, SlowRun* run,
                       std::unique_ptr<ProgramGuard>* guard) {
  LaunchOptions options = QuillonLaunchOptions(temp.path(), runtime.path());
  const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
  ASSERT_TRUE(pid.has_value()) << QuillonBinaryPath();
  run->quillon = *pid;
  guard->reset(new ProgramGuard{*pid});
  const std::optional<unsigned long> window = FindVisibleWindow(*pid);
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  const std::vector<std::string> made = DirectoryEntries(temp.path());
  ASSERT_EQ(made.size(), 1u);
  run->private_dir = temp.File(made[0]);

  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(TypeText(*window, "times 100000000 nop"));
  ASSERT_TRUE(ClickAt(*window, kAssembleX, kAssembleY));
  const auto end = steady_clock::now() + std::chrono::seconds(8);
  while (run->nasm == 0 && steady_clock::now() < end) {
    for (const auto& [child, name] : Children(*pid)) {
      if (name == "nasm") run->nasm = child;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(run->nasm, 0) << "nasm never ran";
}

TEST(StopX11Test, TerminationSignalsEndItAsAClose) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ScopedTempDir temp, runtime;
    SlowRun run;
    std::unique_ptr<ProgramGuard> guard;
    StartSlowAssembly(temp, runtime, &run, &guard);
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(run.quillon, signal_number), 0);
    const std::optional<int> status = WaitForExit(run.quillon, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "still running";
    guard->ended = true;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(WaitUntilGone(run.nasm, std::chrono::seconds(5))) << "nasm outlived quillon";
    // The private temporary directory is gone with everything in it.
    EXPECT_EQ(DirectoryEntries(temp.path()), std::vector<std::string>());
  }
}

TEST(StopX11Test, NoToolOutlivesAKill) {
  ScopedTempDir temp, runtime;
  SlowRun run;
  std::unique_ptr<ProgramGuard> guard;
  StartSlowAssembly(temp, runtime, &run, &guard);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(run.quillon, SIGKILL), 0);
  const std::optional<int> status = WaitForExit(run.quillon, std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value());
  guard->ended = true;
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
  // nasm was busy for many seconds more; the kernel ends it with its parent.
  EXPECT_TRUE(WaitUntilGone(run.nasm, std::chrono::seconds(5))) << "nasm outlived quillon";
}

}  // namespace
}  // namespace quillon
