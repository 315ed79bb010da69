/*
 * Runs the built quillon in a real X session and drives it like a user: it types three lines of
 * source, clicks assemble, then checks through the clipboard what the byte field, the listing and
 * the editor show, and that undo brings back the typed text. The clipboard helpers read the
 * CLIPBOARD selection as a separate X client, polling until the expected text arrives. The test
 * also checks that quillon makes exactly one folder in its temporary directory, that this folder
 * is empty after the work, and that closing the window ends the process with status 0.
 */
#include <dirent.h>
#include <sys/wait.h>

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/scoped_temp_dir.h"
#include "testsupport/x11_driver.h"

// After gtest: Xlib defines macros such as None that gtest uses as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillon {
namespace {

using std::chrono::milliseconds;

// Names in directory without . and ..; empty when it cannot be opened, so a missing folder and an
// empty one look alike.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// The clipboard's text as UTF-8, asked of its owner the way any X client asks; nothing
// when no one owns it or the owner does not answer.
std::optional<std::string> ReadClipboard() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  // A 1x1 window that is never mapped, only there to receive the converted selection in its
  // property.
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "QUILLON_TEST_CLIPBOARD", False);
  std::optional<std::string> text;
  if (XGetSelectionOwner(display, clipboard) != None) {
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // XNextEvent would block past the deadline if the owner never answers; polling XPending
      // keeps the 5 s limit.
      if (XPending(display) == 0) {
        std::this_thread::sleep_for(milliseconds(10));
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionNotify) continue;
      // None means the owner refused the conversion: text stays empty and the loop still ends.
      if (event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Delete set to True removes the property as it is read; LONG_MAX / 4 asks for a length
        // that takes all of it in one read.
        if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
          // For 8-bit data count is the number of bytes.
          text = std::string(reinterpret_cast<const char*>(data), count);
          XFree(data);
        }
      }
      break;
    }
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

// Waits until the clipboard holds expected; gives what it held last.
std::string WaitForClipboard(const std::string& expected) {
  std::string last;
  // 200 tries 50 ms apart give about 10 s, plus each read's own wait of up to 5 s.
  for (int i = 0; i < 200; ++i) {
    last = ReadClipboard().value_or("");
    if (last == expected) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return last;
}

bool PressKeys(unsigned long window, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (!SendKeys(window, key)) return false;
  }
  return true;
}

// Places in the window's client area, from its layout.
constexpr int kEditorX = 11 + 100, kEditorY = 11 + 100;
constexpr int kAssembleX = 843 + 64, kAssembleY = 181 + 16;     // 按钮8
constexpr int kCopyBytesX = 1248 + 48, kCopyBytesY = 181 + 16;  // 按钮11
constexpr int kListingX = 803 + 20, kListingFirstRowY = 224 + 36;

TEST(ToolBridgeX11Test, TypedSourceBecomesBytesListingAndEditorText) {
  ScopedTempDir temp;
  ScopedTempDir runtime;
  LaunchOptions options;
  options.set_env["TMPDIR"] = temp.path();
  options.set_env["XDG_RUNTIME_DIR"] = runtime.path();
  const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
  ASSERT_TRUE(pid.has_value()) << QuillonBinaryPath();
  // Kills quillon if an ASSERT below returns early.
  ProgramGuard guard{*pid};
  const std::optional<unsigned long> window = FindVisibleWindow(*pid);
  ASSERT_TRUE(window.has_value()) << "no window appeared";
  // TMPDIR points at temp, so its single entry is the folder quillon made there.
  const std::vector<std::string> made = Entries(temp.path());
  ASSERT_EQ(made.size(), 1u);
  const std::string private_dir = temp.File(made[0]);

  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(TypeText(*window, "push ebp"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "mov ebp,esp ; frame"));
  ASSERT_TRUE(SendKeys(*window, "Return"));
  ASSERT_TRUE(TypeText(*window, "ret"));
  ASSERT_TRUE(ClickAt(*window, kAssembleX, kAssembleY));

  // The byte field, through its own copy button.
  ASSERT_TRUE(ClickAt(*window, kCopyBytesX, kCopyBytesY));
  // The four decimal bytes of push ebp, mov ebp,esp and ret; the middle two appear again in the
  // listing's second row.
  EXPECT_EQ(WaitForClipboard("{85,137,229,195}"), "{85,137,229,195}");

  // The listing: the second row's decimal bytes and instruction.
  ASSERT_TRUE(ClickAt(*window, kListingX, kListingFirstRowY));
  // With cells in ListingRow order, two steps right from the clicked first column reach the
  // decimal bytes and two more the instruction.
  ASSERT_TRUE(PressKeys(*window, {"Down", "Right", "Right", "ctrl+c"}));
  EXPECT_EQ(WaitForClipboard("137 229"), "137 229");
  ASSERT_TRUE(PressKeys(*window, {"Right", "Right", "ctrl+c"}));
  EXPECT_EQ(WaitForClipboard("mov ebp,esp"), "mov ebp,esp");

  // The editor now holds the disassembly, one instruction a line.
  ASSERT_TRUE(ClickAt(*window, kEditorX, kEditorY));
  ASSERT_TRUE(PressKeys(*window, {"ctrl+a", "ctrl+c"}));
  // The disassembly ends every line with CR LF and has lost the comment; the typed text below
  // keeps it and has no final line end.
  const std::string disassembly = "push ebp\r\nmov ebp,esp\r\nret\r\n";
  EXPECT_EQ(WaitForClipboard(disassembly), disassembly);
  // One undo brings back what was typed.
  ASSERT_TRUE(PressKeys(*window, {"ctrl+z", "ctrl+a", "ctrl+c"}));
  const std::string typed = "push ebp\r\nmov ebp,esp ; frame\r\nret";
  EXPECT_EQ(WaitForClipboard(typed), typed);

  // Whatever assembling and disassembling wrote into the private folder is gone again.
  EXPECT_EQ(Entries(private_dir), std::vector<std::string>());
  ASSERT_TRUE(CloseWindow(*window));
  const std::optional<int> status = WaitForExit(*pid);
  ASSERT_TRUE(status.has_value());
  // Set only once WaitForExit has seen the exit, so the guard does not kill a process that has
  // already ended.
  guard.ended = true;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace quillon
