/*
 * Lets tests drive a real program's X11 window: launch it with a controlled environment, find its
 * visible window, read back geometry, title, icon, pixels and clipboard, and send keys, text,
 * clicks and close requests. Most queries shell out to xdotool (or import for screenshots) through
 * Run, which yields nothing when the command does not report success. The Xlib helpers each open
 * their own display and close it before returning, so calls share no connection. A typical order
 * is LaunchProgram, then FindVisibleWindow to turn the pid into a window id, then the input and
 * query helpers, and finally WaitForExit or KillProgram to reap the child.
 */
#include "testsupport/x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "tools/console_runner.h"

// The parent's environment, which LaunchProgram copies so the child inherits it before any
// overrides apply.
extern char** environ;

namespace quillon {

namespace {

constexpr std::chrono::milliseconds kCommandLimit{30'000};

// Gives the tool's standard output only when the result reports success; any failure becomes
// nullopt, so callers cannot tell a failed command from an unreadable result.
std::optional<std::string> Run(const std::vector<std::string>& arguments) {
  ConsoleToolOptions options;
  options.time_limit = kCommandLimit;
  const ConsoleToolResult result = RunConsoleTool(arguments, options);
  if (!result.Succeeded()) return std::nullopt;
  return result.standard_output;
}

// Strips only trailing newlines, carriage returns and spaces, so "Quillon\n" becomes "Quillon"
// while leading whitespace is kept.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// Runs body with an open display; false when there is none.
template <typename Body>
bool WithDisplay(Body body) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The display is closed right after body returns, so body must not keep the pointer or anything
  // it owns.
  const bool ok = body(display);
  XCloseDisplay(display);
  return ok;
}

}  // namespace

std::string QuillonBinaryPath() { return ProgramFolder() + "/quillon"; }

bool CopyQuillonInto(const std::string& folder) {
  // Each copy is made executable; the first failed write or chmod stops the loop, leaving any
  // earlier copies in place.
  for (const char* name : {"quillon", "eax_asm", "ecx_asm"}) {
    const std::string target = folder + "/" + name;
    if (!WriteWholeFile(target, ReadWholeFile(ProgramFolder() + "/" + name))) return false;
    if (::chmod(target.c_str(), 0755) != 0) return false;
  }
  return true;
}

LaunchOptions QuillonLaunchOptions(const std::string& tmpdir, const std::string& runtime_dir) {
  LaunchOptions options;
  options.set_env["TMPDIR"] = tmpdir;
  options.set_env["XDG_RUNTIME_DIR"] = runtime_dir;
  return options;
}

std::optional<pid_t> LaunchProgram(const std::string& program, const LaunchOptions& options) {
  // Entries without '=' are skipped, and a repeated name keeps its last value.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // QT_QPA_PLATFORM is dropped before the overrides, so set_env can still put it back; because
  // unset_env runs before set_env, a name in both lists ends up set.
  env.erase("QT_QPA_PLATFORM");
  for (const std::string& name : options.unset_env) env.erase(name);
  for (const auto& [name, value] : options.set_env) env[name] = value;

  // env_text is fully built before any pointer is taken, because pushing more strings could move
  // the earlier ones and leave their data() pointers dangling; the same holds for args and argv.
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // argv[0] is the program path itself, followed by the caller's arguments.
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
  }
  // The child's stderr file is truncated on every launch, so it holds only this run's output.
  if (!options.stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  pid_t pid = 0;
  // posix_spawn does not search PATH, so program must be a usable path; the file actions are
  // destroyed whether or not the spawn succeeds.
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  return pid;
}

// Polls xdotool every 50 ms and returns the first window id printed; a failed search or output
// with no number just retries, and a zero timeout returns nullopt without trying.
std::optional<unsigned long> FindVisibleWindow(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> found =
        Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    if (found) {
      std::istringstream lines(*found);
      unsigned long window = 0;
      if (lines >> window) return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// Parses NAME=value lines such as "WIDTH=1400"; the result is returned only when the four
// assignments X, Y, WIDTH and HEIGHT were counted.
std::optional<WindowGeometry> GetWindowGeometry(unsigned long window) {
  const std::optional<std::string> shell =
      Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
  if (!shell) return std::nullopt;
  WindowGeometry geometry;
  int found = 0;
  std::istringstream lines(*shell);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (name == "X") geometry.x = value, ++found;
    if (name == "Y") geometry.y = value, ++found;
    if (name == "WIDTH") geometry.width = value, ++found;
    if (name == "HEIGHT") geometry.height = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return geometry;
}

std::optional<std::string> GetWindowName(unsigned long window) {
  const std::optional<std::string> name = Run({"xdotool", "getwindowname", std::to_string(window)});
  if (!name) return std::nullopt;
  return Trim(*name);
}

// Takes the first two integers printed, e.g. "1920 1080" gives (1920, 1080).
std::optional<std::pair<int, int>> GetScreenSize() {
  const std::optional<std::string> size = Run({"xdotool", "getdisplaygeometry"});
  if (!size) return std::nullopt;
  std::istringstream words(*size);
  int width = 0, height = 0;
  if (!(words >> width >> height)) return std::nullopt;
  return std::make_pair(width, height);
}

// Reads just the first two CARDINALs of _NET_WM_ICON, the width and height of the first icon; both
// positive counts as having an icon. Asking for the atom with only_if_exists True gives None when
// no client ever created it, which means no icon.
bool WindowHasIcon(unsigned long window) {
  return WithDisplay([window](Display* display) {
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", True);
    if (icon == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type,
                                          &format, &items, &after, &data);
    bool has_picture = false;
    if (status == Success && data != nullptr && format == 32 && items == 2) {
      const long* words = reinterpret_cast<const long*>(data);
      has_picture = words[0] > 0 && words[1] > 0;
    }
    if (data != nullptr) XFree(data);
    return has_picture;
  });
}

// Sends the WM_DELETE_WINDOW protocol message so the program closes itself; true means the event
// was sent, not that the window closed.
bool CloseWindow(unsigned long window) {
  return WithDisplay([window](Display* display) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return sent != 0;
  });
}

// keys is a single xdotool key specification such as "ctrl+s".
bool SendKeys(unsigned long window, const std::string& keys) {
  return Run({"xdotool", "key", "--window", std::to_string(window), keys}).has_value();
}

bool TypeText(unsigned long window, const std::string& text) {
  return Run({"xdotool", "type", "--window", std::to_string(window), text}).has_value();
}

// x and y are relative to the window; the pointer is moved there, then button 1 is clicked.
bool ClickAt(unsigned long window, int x, int y) {
  return Run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
              std::to_string(y), "click", "1"})
      .has_value();
}

// Polls every 20 ms and returns the raw wait status for WIFEXITED and similar macros; on timeout
// or a waitpid error it returns nullopt and leaves any still-running child to the caller, e.g.
// KillProgram.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The blocking waitpid reaps the killed child so it does not linger as a zombie.
void KillProgram(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

bool TakeScreenshot(const std::string& path) {
  return Run({"import", "-window", "root", path}).has_value();
}

// Converts the pixel through the window's colormap and keeps the high 8 bits of each 16-bit
// channel, so red 0xFFFF, green 0x8000 and blue 0 give 0xFF8000; a failed attribute query or image
// read gives nullopt.
std::optional<unsigned long> PixelAt(unsigned long window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<unsigned long> colour;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
      const unsigned long pixel = XGetPixel(image, 0, 0);
      XColor exact{};
      exact.pixel = pixel;
      XQueryColor(display, attributes.colormap, &exact);
      colour = (static_cast<unsigned long>(exact.red >> 8) << 16) |
               (static_cast<unsigned long>(exact.green >> 8) << 8) | (exact.blue >> 8);
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return colour;
}

// Uses a hidden 1x1 window as the requestor: the owner is asked to convert CLIPBOARD to
// UTF8_STRING into a private property, and the reply is awaited for up to 5 seconds. No owner, a
// refused conversion or no reply all give nullopt.
std::optional<std::string> ReadClipboard() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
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
      if (XPending(display) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != SelectionNotify) continue;
      if (event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reading with delete set to True removes the property after reading; count is the number
        // of items, which equals the byte count for 8-bit data.
        if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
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

// Retries up to 200 times, 50 ms apart (about 10 seconds), and returns the last text read so the
// caller can compare it or report it; an unreadable clipboard reads as "".
std::string WaitForClipboard(const std::string& expected) {
  std::string last;
  for (int i = 0; i < 200; ++i) {
    last = ReadClipboard().value_or("");
    if (last == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return last;
}

// Each key is its own xdotool call, in order; the first failure stops the rest.
bool PressKeys(unsigned long window, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (!SendKeys(window, key)) return false;
  }
  return true;
}

}  // namespace quillon
