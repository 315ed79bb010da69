#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/x11_driver.h"

namespace quillon {
namespace {

// Launches the built program under an X server with scratch temporary and runtime directories,
// then waits for its window to appear. It checks the title, the client size, the centring, the
// icon and the single private directory StartUp made. Finally it checks that closing the window
// ends the process with status 0 and leaves the temporary directory empty.
TEST(QuillonX11Test, StartsCentredAndClosesWithoutLeavingItsTemporaryDirectory) {
  ScopedTempDir temp;
  ScopedTempDir runtime;  // Qt's own runtime directory would otherwise go into TMPDIR
  LaunchOptions options = QuillonLaunchOptions(temp.path(), runtime.path());
  const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
  ASSERT_TRUE(pid.has_value()) << QuillonBinaryPath();
  ProgramGuard guard{*pid};

  const std::optional<unsigned long> window = FindVisibleWindow(*pid);
  ASSERT_TRUE(window.has_value()) << "no window appeared";

  EXPECT_EQ(GetWindowName(*window), "Quillon  Doru分享");
  const auto geometry = GetWindowGeometry(*window);
  const auto screen = GetScreenSize();
  ASSERT_TRUE(geometry && screen);
  // Xvfb runs no window manager, so the outer size is the client size.
  EXPECT_EQ(geometry->width, 1511);
  EXPECT_EQ(geometry->height, 684);
  // The centring uses integer halving. For example, on a 1920 by 1080 screen x = (1920 − 1511) / 2
  // = 204 and y = (1080 − 684) / 2 = 198.
  EXPECT_EQ(geometry->x, (screen->first - geometry->width) / 2);
  EXPECT_EQ(geometry->y, (screen->second - geometry->height) / 2);
  EXPECT_TRUE(WindowHasIcon(*window));

  // StartUp made one private directory for the process.
  const std::vector<std::string> made = DirectoryEntries(temp.path());
  // Exactly one entry is allowed; a second would mean StartUp made more than one directory or a
  // file leaked into TMPDIR.
  ASSERT_EQ(made.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(temp.File(made[0]).c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ASSERT_TRUE(CloseWindow(*window));
  const std::optional<int> status = WaitForExit(*pid);
  ASSERT_TRUE(status.has_value()) << "still running after its window was closed";
  // Marked ended only after the exit has been waited for, so every earlier failure still leaves
  // the process to the guard.
  guard.ended = true;
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(DirectoryEntries(temp.path()).empty());
}

}  // namespace
}  // namespace quillon
