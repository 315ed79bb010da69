#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Drives real programs in the X server named by DISPLAY (tests run under xvfb-run), with
// xdotool and ImageMagick's import.

// The built quillon beside the test executables (build/bin/quillon).
std::string QuillonBinaryPath();
// Copies quillon and its two tool adapters into folder, so that the scheme file it saves
// beside itself lands there.
bool CopyQuillonInto(const std::string& folder);

struct LaunchOptions {
  std::vector<std::string> arguments;          // after the program path
  std::map<std::string, std::string> set_env;  // added or replaced
  std::vector<std::string> unset_env;          // removed
  std::string working_directory;               // empty: the caller's
  std::string stderr_path;                     // empty: the caller's standard error
};

// Options that give a started quillon its own temporary folder, and Qt's runtime directory
// apart from it (Qt would otherwise make its own in TMPDIR).
LaunchOptions QuillonLaunchOptions(const std::string& tmpdir, const std::string& runtime_dir);

// Starts program in the background; nothing when it cannot be started. QT_QPA_PLATFORM is
// always removed so the program shows real windows.
std::optional<pid_t> LaunchProgram(const std::string& program, const LaunchOptions& options = {});

// The first visible window of process pid, waiting up to timeout for it to appear.
std::optional<unsigned long> FindVisibleWindow(
    pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(20));

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowGeometry> GetWindowGeometry(unsigned long window);
std::optional<std::string> GetWindowName(unsigned long window);
// Width and height of the root window.
std::optional<std::pair<int, int>> GetScreenSize();

// True when the window has a _NET_WM_ICON property with at least one picture.
bool WindowHasIcon(unsigned long window);

// Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW).
bool CloseWindow(unsigned long window);

// Sends a key or key combination (xdotool names: "Return", "ctrl+a") to the window.
bool SendKeys(unsigned long window, const std::string& keys);
// Types text into the window.
bool TypeText(unsigned long window, const std::string& text);
// Clicks the left button at a point relative to the window.
bool ClickAt(unsigned long window, int x, int y);

// Waits up to timeout for pid to end; its wait status, or nothing when it is still running.
std::optional<int> WaitForExit(pid_t pid,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Ends pid for good (SIGKILL) and reaps it; for clean-up after a failed test.
void KillProgram(pid_t pid);

// Ends the program at scope exit unless the test saw it end (set ended).
struct ProgramGuard {
  pid_t pid;
  bool ended = false;
  ~ProgramGuard() {
    if (!ended) KillProgram(pid);
  }
};

// Sends each key or combination in turn; false at the first that fails.
bool PressKeys(unsigned long window, const std::vector<std::string>& keys);
// The clipboard's text as UTF-8, asked of its owner the way any X client asks; nothing
// when no one owns it or the owner does not answer.
std::optional<std::string> ReadClipboard();
// Waits up to 10 s until the clipboard holds expected; gives what it held last.
std::string WaitForClipboard(const std::string& expected);
// Writes a PNG of the whole screen to path.
bool TakeScreenshot(const std::string& path);
// The colour (0xRRGGBB) shown at a point of a window's client area, read from the screen.
std::optional<unsigned long> PixelAt(unsigned long window, int x, int y);

}  // namespace quillon
