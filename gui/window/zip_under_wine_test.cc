// quillon.exe from the Windows zip, run under wine in the X server and driven with real
// input: the window and its caption, assembling, disassembling, and a scheme file that
// passes between Windows and Linux unchanged. scripts/test-windows builds the zip, unpacks
// it and runs this with QUILLON_WINDOWS_FOLDER set to the unpacked folder.

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "scheme/scheme.h"
#include "scheme/scheme_block.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/window_places.h"
#include "testsupport/x11_driver.h"

namespace quillon {
namespace {

std::string WindowsFolder() {
  const char* folder = std::getenv("QUILLON_WINDOWS_FOLDER");
  return folder != nullptr ? folder : "";
}

std::string Screenshot(const std::string& name) {
  const char* folder = std::getenv("QUILLON_SCREENSHOT_FOLDER");
  return folder != nullptr ? std::string(folder) + "/" + name : "";
}

// A scheme no one would have by default: every colour changed, another face and size.
std::string UnusualScheme() {
  SchemeColours colours = DefaultSchemeColours();
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<int>(0x102030 * (i + 1)) & 0xFFFFFF;
  }
  return PackSchemeBlock(SchemeText(colours, "Courier New", 13));
}

// Waits until path holds something other than before (or exists, when before is empty).
std::string WaitForFileChange(const std::string& path, const std::string& before) {
  std::string now;
  for (int i = 0; i < 400; ++i) {
    now = ReadWholeFile(path);
    if (!now.empty() && now != before) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return now;
}

// Clicks at (x, y), sends keys, and reads the clipboard, again and again until it holds
// expected or a minute has passed: under wine a command's result, the focus and the
// clipboard all arrive later than on Linux. Gives what the clipboard held last.
std::string CopyUntil(unsigned long window, int x, int y, const std::vector<std::string>& keys,
                      const std::string& expected) {
  std::string last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!ClickAt(window, x, y) || !PressKeys(window, keys)) return "(input failed)";
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      last = ReadClipboard().value_or("");
      // Wine hands Windows line ends to X clients as "\n".
      std::erase(last, '\r');
      if (last == expected) return last;
    }
  }
  return last;
}

class ZipUnderWineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (WindowsFolder().empty()) GTEST_SKIP() << "QUILLON_WINDOWS_FOLDER is not set";
  }

  // Starts a program (quillon.exe through wine, or the Linux quillon) and finds its window.
  std::optional<unsigned long> Start(const std::string& program,
                                     const std::vector<std::string>& arguments) {
    LaunchOptions options;
    options.arguments = arguments;
    options.stderr_path = m_log.File("stderr-" + std::to_string(m_starts++) + ".txt");
    m_pid = LaunchProgram(program, options);
    if (!m_pid) return std::nullopt;
    // Wine's first start in a prefix takes a while.
    return FindVisibleWindow(*m_pid, std::chrono::seconds(120));
  }

  std::optional<unsigned long> StartWindows() {
    return Start("/usr/bin/wine", {WindowsFolder() + "/quillon.exe"});
  }

  // Closes the window as a window manager would, and waits for the program to end.
  void Close(unsigned long window) {
    ASSERT_TRUE(CloseWindow(window));
    const std::optional<int> status = WaitForExit(*m_pid, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    m_pid.reset();
  }

  void TearDown() override {
    if (m_pid) KillProgram(*m_pid);
  }

  ScopedTempDir m_log;
  std::optional<pid_t> m_pid;
  int m_starts = 0;
};

TEST_F(ZipUnderWineTest, TypedSourceAssemblesAndTypedBytesDisassemble) {
  const std::optional<unsigned long> window = StartWindows();
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  EXPECT_EQ(GetWindowName(*window).value_or(""), "Quillon  Doru分享");

  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(TypeText(*window, "push ebp"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "mov ebp,esp ; 栈帧"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "ret"));
  ASSERT_TRUE(ClickAt(*window, kAssembleX, kAssembleY));
  EXPECT_EQ(CopyUntil(*window, kCopyBytesX, kCopyBytesY, {}, "{85,137,229,195}"),
            "{85,137,229,195}");
  // The listing's second row, all five cells.
  const std::string second_row = "2\t00000001\t137 229\t89 E5\tmov ebp,esp\n";
  EXPECT_EQ(CopyUntil(*window, kListingX, kListingFirstRowY, {"Down", "ctrl+c"}, second_row),
            second_row);
  if (const std::string shot = Screenshot("windows-assembled.png"); !shot.empty()) {
    TakeScreenshot(shot);
  }

  // A byte set typed into the byte field, disassembled into the editor.
  ASSERT_TRUE(ClickAt(*window, kBytesX, kBytesY));
  ASSERT_TRUE(PressKeys(*window, {"ctrl+a", "Delete"}));
  ASSERT_TRUE(TypeText(*window, "49,192,195"));
  ASSERT_TRUE(ClickAt(*window, kDisassembleX, kDisassembleY));
  EXPECT_EQ(CopyUntil(*window, kEditorX, kEditorY, {"ctrl+a", "ctrl+c"}, "xor eax,eax\nret\n"),
            "xor eax,eax\nret\n");
  if (const std::string shot = Screenshot("windows-disassembled.png"); !shot.empty()) {
    TakeScreenshot(shot);
  }
  Close(*window);
}

// The same scheme file, saved on Windows and on Linux, is the same bytes; each loads the
// other's.
TEST_F(ZipUnderWineTest, ASchemeFilePassesBetweenWindowsAndLinuxUnchanged) {
  const std::string scheme = UnusualScheme();
  ASSERT_FALSE(scheme.empty());
  ASSERT_NE(scheme, std::string(DefaultSchemeBlock()));

  // Windows loads the Linux-made file at start and saves it again.
  const std::string windows_file = WindowsFolder() + "/data.dsn";
  ASSERT_TRUE(WriteWholeFile(windows_file, scheme));
  std::optional<unsigned long> window = StartWindows();
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  ASSERT_TRUE(DeleteWholeFile(windows_file));
  ASSERT_TRUE(ClickAt(*window, kSaveSchemeX, kSaveSchemeY));
  const std::string saved_on_windows = WaitForFileChange(windows_file, "");
  Close(*window);
  EXPECT_EQ(saved_on_windows, scheme);

  // Linux loads what Windows saved and saves it again.
  ScopedTempDir linux_folder;
  ASSERT_TRUE(CopyQuillonInto(linux_folder.path()));
  const std::string linux_file = linux_folder.File("data.dsn");
  ASSERT_TRUE(WriteWholeFile(linux_file, saved_on_windows));
  window = Start(linux_folder.File("quillon"), {});
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  ASSERT_TRUE(DeleteWholeFile(linux_file));
  ASSERT_TRUE(ClickAt(*window, kSaveSchemeX, kSaveSchemeY));
  const std::string saved_on_linux = WaitForFileChange(linux_file, "");
  Close(*window);
  EXPECT_EQ(saved_on_linux, scheme);
}

}  // namespace
}  // namespace quillon
