// One whole session in the real program: start, assemble, disassemble, save the scheme,
// quit. In the sanitizer build the program's own leak check runs at its exit, so a leak, a
// memory error or undefined behaviour anywhere in the session fails this test.

#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/window_places.h"
#include "testsupport/x11_driver.h"

namespace quillon {
namespace {

TEST(SessionX11Test, AWholeSessionEndsCleanly) {
  ScopedTempDir program;
  ScopedTempDir temp;
  ScopedTempDir runtime;
  ASSERT_TRUE(CopyQuillonInto(program.path()));
  LaunchOptions options = QuillonLaunchOptions(temp.path(), runtime.path());
  options.stderr_path = runtime.File("stderr.txt");
  const std::optional<pid_t> pid = LaunchProgram(program.File("quillon"), options);
  ASSERT_TRUE(pid.has_value());
  ProgramGuard guard{*pid};
  const std::optional<unsigned long> window = FindVisibleWindow(*pid, std::chrono::seconds(60));
  ASSERT_TRUE(window.has_value()) << "no window appeared\n" << ReadWholeFile(options.stderr_path);

  // Assemble.
  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(TypeText(*window, "push ebp"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "ret"));
  ASSERT_TRUE(ClickAt(*window, kAssembleX, kAssembleY));
  ASSERT_TRUE(ClickAt(*window, kCopyBytesX, kCopyBytesY));
  EXPECT_EQ(WaitForClipboard("{85,195}"), "{85,195}");

  // Disassemble other bytes typed into the byte field.
  ASSERT_TRUE(ClickAt(*window, kBytesX, kBytesY));
  ASSERT_TRUE(PressKeys(*window, {"ctrl+a", "Delete"}));
  ASSERT_TRUE(TypeText(*window, "90 C3"));
  ASSERT_TRUE(ClickAt(*window, kDisassembleX, kDisassembleY));
  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(PressKeys(*window, {"ctrl+a", "ctrl+c"}));
  EXPECT_EQ(WaitForClipboard("nop\r\nret\r\n"), "nop\r\nret\r\n");

  // Save the scheme beside the program.
  const std::string scheme = program.File("data.dsn");
  ASSERT_TRUE(ClickAt(*window, kSaveSchemeX, kSaveSchemeY));
  for (int i = 0; i < 200 && !PathExists(scheme); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(PathExists(scheme));

  // Quit; the leak check, if any, runs now.
  ASSERT_TRUE(CloseWindow(*window));
  const std::optional<int> status = WaitForExit(*pid, std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value());
  guard.ended = true;
  const std::string errors = ReadWholeFile(options.stderr_path);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << errors;
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  EXPECT_EQ(DirectoryEntries(temp.path()), std::vector<std::string>());
}

}  // namespace
}  // namespace quillon
