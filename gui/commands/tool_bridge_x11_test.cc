/*
 * Drives the built program from outside through X11. Each test launches it with two fresh
 * temporary directories and waits for its window. It then clicks at fixed places, types and
 * presses keys, and reads results back from the clipboard or from screen pixels. The first test
 * assembles typed source. The second types bytes, disassembles them and checks the round-trip
 * colours.
 */
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/window_places.h"
#include "testsupport/x11_driver.h"

namespace quillon {
namespace {

TEST(ToolBridgeX11Test, TypedSourceBecomesBytesListingAndEditorText) {
  ScopedTempDir temp;
  ScopedTempDir runtime;
  LaunchOptions options = QuillonLaunchOptions(temp.path(), runtime.path());
  const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
  ASSERT_TRUE(pid.has_value()) << QuillonBinaryPath();
  ProgramGuard guard{*pid};
  const std::optional<unsigned long> window = FindVisibleWindow(*pid);
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  const std::vector<std::string> made = DirectoryEntries(temp.path());
  // The program creates exactly one entry of its own under the temporary directory; the test keeps
  // its path to check at the end that it is empty.
  ASSERT_EQ(made.size(), 1u);
  const std::string private_dir = temp.File(made[0]);

  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(TypeText(*window, "push ebp"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  // The trailing "; frame" comment is dropped by the disassembly but comes back with the undo.
  ASSERT_TRUE(TypeText(*window, "mov ebp,esp ; frame"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "ret"));
  ASSERT_TRUE(ClickAt(*window, kAssembleX, kAssembleY));

  // The byte field, through its own copy button.
  ASSERT_TRUE(ClickAt(*window, kCopyBytesX, kCopyBytesY));
  EXPECT_EQ(WaitForClipboard("{85,137,229,195}"), "{85,137,229,195}");

  // The listing: the second row, all five cells.
  ASSERT_TRUE(ClickAt(*window, kListingX, kListingFirstRowY));
  ASSERT_TRUE(PressKeys(*window, {"Down", "ctrl+c"}));
  // Cells are tab-separated: the row number from 1, the address as eight hex digits, the bytes in
  // decimal, the same bytes in hex, and the instruction. The address is 1 because the first row
  // holds one byte.
  const std::string second_row = "2\t00000001\t137 229\t89 E5\tmov ebp,esp\r\n";
  EXPECT_EQ(WaitForClipboard(second_row), second_row);

  // The editor now holds the disassembly, one instruction a line.
  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(PressKeys(*window, {"ctrl+a", "ctrl+c"}));
  // Every line ends in CRLF, the last one too.
  const std::string disassembly = "push ebp\r\nmov ebp,esp\r\nret\r\n";
  EXPECT_EQ(WaitForClipboard(disassembly), disassembly);
  // One undo brings back what was typed.
  ASSERT_TRUE(PressKeys(*window, {"ctrl+z", "ctrl+a", "ctrl+c"}));
  // With no trailing CRLF and the comment kept, one undo goes back past the replaced document to
  // exactly the typed text.
  const std::string typed = "push ebp\r\nmov ebp,esp ; frame\r\nret";
  EXPECT_EQ(WaitForClipboard(typed), typed);

  // The tool run leaves the program's private directory empty.
  EXPECT_EQ(DirectoryEntries(private_dir), std::vector<std::string>());
  ASSERT_TRUE(CloseWindow(*window));
  const std::optional<int> status = WaitForExit(*pid);
  ASSERT_TRUE(status.has_value());
  guard.ended = true;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// The round-trip marks as they show on the screen: the listing row's colour and the
// editor's margin marker, after the check that follows a disassembly.
TEST(ToolBridgeX11Test, RoundTripMarksShowInTheListingAndTheEditor) {
  ScopedTempDir temp;
  ScopedTempDir runtime;
  LaunchOptions options = QuillonLaunchOptions(temp.path(), runtime.path());
  const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
  ASSERT_TRUE(pid.has_value()) << QuillonBinaryPath();
  ProgramGuard guard{*pid};
  const std::optional<unsigned long> window = FindVisibleWindow(*pid);
  ASSERT_TRUE(window.has_value()) << "no window appeared";

  // add eax,ebx (nasm gives 01 D8), nop, add eax,ebx, ret.
  ASSERT_TRUE(ClickAt(*window, kBytesX, kBytesY));
  ASSERT_TRUE(TypeText(*window, "03 C3 90 03 C3 C3"));
  ASSERT_TRUE(ClickAt(*window, kDisassembleX, kDisassembleY));
  constexpr unsigned long kDifferent = 0xFFE49C, kWhite = 0xFFFFFF, kMarker = 0xF09020;
  const auto row = [&](int r) {
    return PixelAt(*window, kListingBackgroundX, kListingFirstRowMiddleY + r * kListingRowHeight);
  };
  const auto line = [&](int l) {
    return PixelAt(*window, kEditorMarkerX, kEditorFirstLineY + l * kEditorLineHeight);
  };
  // The marks appear only after a check that follows the disassembly, so the test polls row 0
  // every 50 ms for up to 20 seconds, then reads the rest once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (row(0) != kDifferent && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(row(0), kDifferent);
  EXPECT_EQ(row(1), kWhite);
  // Rows 0 and 2 are the two add eax,ebx instructions, whose typed encoding differs from nasm's,
  // so only they are marked; the nop and ret rows stay white.
  EXPECT_EQ(row(2), kDifferent);
  EXPECT_EQ(row(3), kWhite);
  EXPECT_EQ(line(0), kMarker);
  EXPECT_NE(line(1), kMarker);
  EXPECT_EQ(line(2), kMarker);
  EXPECT_NE(line(3), kMarker);
}

}  // namespace
}  // namespace quillon
