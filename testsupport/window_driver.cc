// quillon_window_driver: times the real quillon window in the X server of DISPLAY against
// the tools alone, with real input (XTest), watching the screen for the result.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/quillon_window_driver --rounds 9
//
// Each round pastes one of two inputs (A, B: their first instructions differ) and clicks a
// command; the time runs from the click until the listing's first row, the editor's first
// line and, for an assembly, the byte field's first line differ from a snapshot taken just
// before it. The tools alone run on the same input right after, pair by pair. A slow source
// then keeps nasm busy until the tool time limit while the driver probes every 50 ms how
// long the window takes to repaint a spot that a small window of its own uncovered, or to
// scroll the byte field on a key. And the peak memory of the quillon process after a row
// of 1 MiB disassemblies.
//
// The driver runs its measurements on a thread of its own; the main thread serves the
// clipboard (a pasted byte set is several megabytes, sent in pieces), so the driver is a
// QGuiApplication. Exit status 0 when every step saw what it expected, whatever the times.

// Qt before Xlib, whose macros (Status, Bool) break Qt's headers.
#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bytes/byte_notation.h"
#include "platform/file_ops.h"
#include "testsupport/process_gone.h"
#include "testsupport/scoped_temp_dir.h"
#include "testsupport/window_places.h"
#include "testsupport/x11_driver.h"

extern char** environ;

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct Options {
  size_t size = size_t{1} << 20;
  int rounds = 5;
  int memory_rounds = 10;
  int time_limit_ms = 0;  // 0: quillon's own limit
  std::string screenshot;
  // Also time when quillon's tool starts and ends after each click (reads /proc while it
  // waits, which costs a little).
  bool phases = false;
};

// A place of the window's client area.
struct Region {
  const char* name;
  int x, y, width, height;
};

// Lines the commands change, clear of the carets the driver leaves behind: after a paste
// the byte field's caret is at its end or on the line the driver clicked, below this.
constexpr Region kListingRow{"listing row 1", 806, 224 + 24, 660, 14};
constexpr Region kEditorLine{"editor line 1", 11 + 2, 11 + 2, 770, 12};
constexpr Region kBytesLine{"byte field line 1", 803 + 4, 37 + 4, 660, 11};
// The same line clear of a caret at its start.
constexpr Region kBytesText{"byte field line 1 after its start", 803 + 20, 37 + 4, 640, 11};
// A part of the hint label above the byte field that never changes: the responsiveness
// probe covers and uncovers it.
constexpr Region kProbeSpot{"hint label", 807, 13, 200, 16};

constexpr auto kResultLimit = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(2);

// A step that did not see what it expected; ends the run, closing quillon and removing
// the driver's files on the way out.
struct DriverFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& what) { throw DriverFailure(what); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs a program with standard output read to its end; its output, or nothing when it
// could not be started or failed.
std::optional<std::string> RunTool(std::vector<std::string> arguments, bool keep_output) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (error != 0) {
    close(pipe_fds[0]);
    return std::nullopt;
  }
  std::string output;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer.data(), buffer.size());
    if (got > 0 && keep_output) output.append(buffer.data(), static_cast<size_t>(got));
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// The instructions of ndisasm's listing, one a line: what the editor holds after a fill.
// A continuation line (the bytes of a long instruction) starts with a space.
std::vector<std::string> Instructions(const std::string& listing) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ' ') continue;
    if (line.size() < 28) Fail("unexpected ndisasm line: " + line);
    lines.push_back(line.substr(28));
  }
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A field of /proc/PID/status in KiB ("VmHWM:", "VmRSS:"); -1 when unreadable.
long MemoryKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// What process pid has used of the processors so far, in clock ticks (its threads, and its
// children that it has waited for), and whether it has a child running now.
struct Activity {
  long long ticks = 0;
  bool children = false;
};

Activity ActivityOf(pid_t pid) {
  Activity activity;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  if (name_end != std::string::npos) {
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    // From the state (field 3) on: utime, stime, cutime and cstime are fields 14 to 17.
    for (int number = 3; number <= 17 && fields >> field; ++number) {
      if (number >= 14) activity.ticks += std::atoll(field.c_str());
    }
  }
  activity.children = !ChildProcesses(pid).empty();
  return activity;
}

// Waits (at most a minute) until pid runs no tool and has used no processor time for a
// moment: the round-trip check that follows each listing must not share the processors
// with the next measurement.
void WaitUntilIdle(pid_t pid) {
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
  Activity last = ActivityOf(pid);
  Clock::time_point quiet_since = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Activity now = ActivityOf(pid);
    if (now.children || now.ticks > last.ticks + 1) quiet_since = Clock::now();
    last = now;
    if (Clock::now() - quiet_since >= std::chrono::milliseconds(300)) return;
  }
}

std::string LoadAverage() {
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The driver's own hand on the X server: real clicks and keys, and reading pixels.
class WindowUnderTest {
 public:
  explicit WindowUnderTest(unsigned long window) : m_window(window) {
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) Fail("no X display");
    // A window that went away makes a read fail and the step report it, instead of
    // Xlib ending the driver.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor)) {
      Fail("the X server has no XTEST extension");
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, m_window, &attributes)) Fail("cannot read the window");
    if (attributes.width != 1511 || attributes.height != 684) {
      Fail("unexpected window size " + std::to_string(attributes.width) + "x" +
           std::to_string(attributes.height));
    }
    Window child = 0;
    XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &m_root_x,
                          &m_root_y, &child);
    MakeProbe();
  }
  ~WindowUnderTest() {
    XDestroyWindow(m_display, m_probe);
    XCloseDisplay(m_display);
  }

  std::vector<char> Grab(const Region& region) {
    XImage* image = XGetImage(m_display, m_window, region.x, region.y, region.width, region.height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) Fail(std::string("cannot read the pixels of the ") + region.name);
    std::vector<char> pixels(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return pixels;
  }

  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, m_root_x + x, m_root_y + y, CurrentTime);
    XSync(m_display, False);
  }
  // Moves there first and lets the window see the pointer arrive; gives the moment the
  // button went down.
  Clock::time_point Click(int x, int y) {
    MoveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const Clock::time_point start = Clock::now();
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
    return start;
  }
  // A key, with Ctrl held when control is set; gives the moment it went down.
  Clock::time_point SendKey(KeySym key, bool control = false) {
    const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(m_display, key);
    if (control) XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
    const Clock::time_point start = Clock::now();
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (control) XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
    XFlush(m_display);
    return start;
  }
  // The same, and a moment for the window to take it.
  void Key(KeySym key, bool control = false) {
    SendKey(key, control);
    XSync(m_display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Sends a key that changes region and times until the window shows the change, or
  // nothing when it did not within limit.
  std::optional<double> KeyProbe(KeySym key, bool control, const Region& region,
                                 std::chrono::milliseconds limit) {
    const std::vector<char> before = Grab(region);
    const Clock::time_point start = SendKey(key, control);
    for (;;) {
      const bool changed = Grab(region) != before;
      const Clock::duration waited = Clock::now() - start;
      if (changed) return Ms(waited);
      if (waited > limit) return std::nullopt;
      std::this_thread::sleep_for(kPoll);
    }
  }

  // Waits until every region differs from its snapshot; the moment the last one was seen
  // changed.
  // on_poll runs at every look.
  Clock::time_point WaitForChange(const std::vector<Region>& regions,
                                  const std::vector<std::vector<char>>& before, const char* what,
                                  const std::function<void()>& on_poll = {}) {
    const Clock::time_point deadline = Clock::now() + kResultLimit;
    std::vector<bool> changed(regions.size(), false);
    for (;;) {
      if (on_poll) on_poll();
      bool all = true;
      for (size_t i = 0; i < regions.size(); ++i) {
        if (!changed[i]) changed[i] = Grab(regions[i]) != before[i];
        all = all && changed[i];
      }
      // After the reads that saw it, as for the probes.
      const Clock::time_point now = Clock::now();
      if (all) return now;
      if (now > deadline) {
        std::string unchanged;
        for (size_t i = 0; i < regions.size(); ++i) {
          if (!changed[i])
            unchanged += std::string(unchanged.empty() ? "" : ", ") + regions[i].name;
        }
        Fail("after " + std::string(what) + " nothing changed in the " + unchanged);
      }
      std::this_thread::sleep_for(kPoll);
    }
  }

  // Covers the probe spot with a window of the driver's own and uncovers it; the time until
  // quillon has painted the spot again, or nothing when it did not within limit.
  std::optional<double> RepaintProbe(const std::vector<char>& spot,
                                     std::chrono::milliseconds limit) {
    XMapRaised(m_display, m_probe);
    XSync(m_display, False);
    const Clock::time_point cover_deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      XClearWindow(m_display, m_probe);
      XSync(m_display, False);
      if (Grab(kProbeSpot) != spot) break;
      if (Clock::now() > cover_deadline) Fail("the probe window never showed");
      std::this_thread::sleep_for(kPoll);
    }
    XUnmapWindow(m_display, m_probe);
    XSync(m_display, False);
    const Clock::time_point start = Clock::now();
    for (;;) {
      // Timed after the read that saw the spot back: the figure never flatters.
      const bool back = Grab(kProbeSpot) == spot;
      const Clock::duration waited = Clock::now() - start;
      if (back) return Ms(waited);
      if (waited > limit) return std::nullopt;
      std::this_thread::sleep_for(kPoll);
    }
  }

  // Returns once the window has handled everything sent to it so far: a repaint comes only
  // after the events before it.
  void Settle(const std::vector<char>& spot) {
    for (int i = 0; i < 2; ++i) {
      if (!RepaintProbe(spot, std::chrono::seconds(60))) Fail("the window stopped painting");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  // An unmanaged window over the probe spot, in a colour the spot does not hold.
  void MakeProbe() {
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    m_probe = XCreateWindow(m_display, DefaultRootWindow(m_display), m_root_x + kProbeSpot.x,
                            m_root_y + kProbeSpot.y, kProbeSpot.width, kProbeSpot.height, 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
  }

  Display* m_display = nullptr;
  unsigned long m_window;
  Window m_probe = 0;
  int m_root_x = 0, m_root_y = 0;
};

// The clipboard is owned and read by the main thread, which runs the event loop.
void SetClipboard(QGuiApplication* app, const std::string& text) {
  QMetaObject::invokeMethod(
      app, [&text] { QGuiApplication::clipboard()->setText(QString::fromUtf8(text)); },
      Qt::BlockingQueuedConnection);
}
std::string ClipboardText(QGuiApplication* app) {
  std::string text;
  QMetaObject::invokeMethod(
      app, [&text] { text = QGuiApplication::clipboard()->text().toStdString(); },
      Qt::BlockingQueuedConnection);
  return text;
}

constexpr const char* kMarker = "quillon_window_driver: nothing copied yet";

// Copies with keys or a click that makes quillon copy, and waits for the text.
std::string CopyFromWindow(QGuiApplication* app, const std::function<void()>& copy) {
  SetClipboard(app, kMarker);
  copy();
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::string text = ClipboardText(app);
    if (text != kMarker && !text.empty()) return text;
    if (Clock::now() > deadline) Fail("quillon copied nothing");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct Input {
  std::string path;         // the bytes
  std::string byte_set;     // the byte field's text
  std::string source;       // an assembly source of exactly these bytes
  std::string source_path;  // the same with "bits 32" in front, for nasm alone
  std::vector<std::string> instructions;
};

struct SlowRunProbes {
  std::vector<double> repaint, key;
};

struct Pairs {
  std::vector<double> ours, tools;
  // With --phases: when quillon's tool started and ended, from the click.
  std::vector<double> tool_start, tool_end;
  void Add(double our_ms, double tool_ms) {
    ours.push_back(our_ms);
    tools.push_back(tool_ms);
  }
  double Ratio() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / tools[i]);
    return Median(ratios);
  }
};

class Driver {
 public:
  Driver(QGuiApplication* app, Options options) : m_app(app), m_options(std::move(options)) {}

  ~Driver() {
    if (m_pid != 0 && !m_ended) KillProgram(m_pid);
  }

  int Run() {
    try {
      return Measure();
    } catch (const DriverFailure& failure) {
      // What the window showed when the step gave up.
      if (!m_options.screenshot.empty()) TakeScreenshot(m_options.screenshot + ".failure.png");
      if (m_pid != 0 && !m_ended) {
        if (const std::optional<int> status = WaitForExit(m_pid, std::chrono::milliseconds(0))) {
          m_ended = true;
          throw DriverFailure(std::string(failure.what()) + " (quillon had ended, wait status " +
                              std::to_string(*status) + ")");
        }
      }
      throw;
    }
  }

 private:
  int Measure() {
    MakeInputs();
    Launch();
    WindowUnderTest screen(m_window);
    m_screen = &screen;
    m_spot = screen.Grab(kProbeSpot);
    CheckProbe();

    const Pairs disassembly = DisassembleRounds();
    while (m_done_disassemblies < m_options.memory_rounds) TimedDisassembly();
    // Before the checks below: copying the editor's text holds it twice more for a moment.
    const long peak_kib = MemoryKiB(m_pid, "VmHWM:");
    if (peak_kib <= 0) Fail("cannot read quillon's peak memory");
    const int disassemblies = m_done_disassemblies;
    if (!m_options.screenshot.empty() && !TakeScreenshot(m_options.screenshot)) {
      Fail("cannot take a screenshot");
    }
    CheckEditorHolds(m_inputs[m_shown]);

    const Pairs assembly = AssembleRounds();
    CheckAssembled(m_inputs[m_shown]);

    const SlowRunProbes probes = SlowRun();

    std::printf(
        "\nquillon_window_driver: %zu bytes of random code, %d timed rounds, load average %s\n",
        m_options.size, m_options.rounds, LoadAverage().c_str());
    std::printf("%-46s %10s %10s %7s %7s\n", "measure (medians)", "quillon", "tools", "ratio",
                "target");
    std::printf("%-46s %8.1fms %8.1fms %6.2fx %7s\n", "disassemble: click to listing and editor",
                Median(disassembly.ours), Median(disassembly.tools), disassembly.Ratio(), "1.15x");
    std::printf("%-46s %8.1fms %8.1fms %6.2fx %7s\n", "assemble: click to bytes, listing, editor",
                Median(assembly.ours), Median(assembly.tools), assembly.Ratio(), "1.5x");
    for (const auto& [name, times] :
         {std::pair{"repaint", &probes.repaint}, std::pair{"key", &probes.key}}) {
      std::printf("%-46s %8.2fms %10s %7s %7s\n",
                  (std::string(name) + " while a tool runs, median").c_str(), Median(*times), "",
                  "", "");
      std::printf("%-46s %8.2fms %10s %7s %7s\n",
                  (std::string(name) + " while a tool runs, max").c_str(),
                  *std::max_element(times->begin(), times->end()), "", "", "100ms");
    }
    const std::string memory =
        "peak memory after " + std::to_string(disassemblies) + " disassemblies";
    std::printf("%-46s %8.1fMB %10s %7s %7s\n", memory.c_str(), peak_kib / 1024.0, "", "", "250MB");
    std::printf("\nper round, quillon/tools in ms:\n");
    PrintPairs("  disassemble", disassembly);
    PrintPairs("  assemble   ", assembly);
    std::printf("  resident memory after each paste/disassembly, MB:");
    for (size_t i = 0; i + 1 < m_rss_mib.size(); i += 2) {
      std::printf(" %.0f/%.0f", m_rss_mib[i], m_rss_mib[i + 1]);
    }
    std::printf("\n");
    std::printf("  probes: %zu repaints and %zu keys over a tool run of %.1f s\n",
                probes.repaint.size(), probes.key.size(), m_slow_run_ms / 1000.0);
    std::fflush(stdout);

    CloseWindow(m_window);
    const std::optional<int> status = WaitForExit(m_pid, std::chrono::seconds(20));
    if (!status) Fail("quillon did not end on close");
    m_ended = true;
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      Fail("quillon ended with wait status " + std::to_string(*status));
    }
    // Its private temporary folder goes with it.
    if (!DirectoryEntries(m_tmpdir.path()).empty()) Fail("quillon left files in its TMPDIR");
    return 0;
  }

  static void PrintPairs(const char* name, const Pairs& pairs) {
    std::printf("%s", name);
    for (size_t i = 0; i < pairs.ours.size(); ++i) {
      std::printf(" %.0f/%.0f", pairs.ours[i], pairs.tools[i]);
    }
    std::printf("\n");
    if (pairs.tool_start.empty()) return;
    // A tool that ended between two looks counts as ending at the screen's change.
    std::vector<double> before, run, after;
    for (size_t i = 0; i < pairs.ours.size(); ++i) {
      const double end = pairs.tool_end[i] < 0 ? pairs.ours[i] : pairs.tool_end[i];
      before.push_back(pairs.tool_start[i]);
      run.push_back(end - pairs.tool_start[i]);
      after.push_back(pairs.ours[i] - end);
    }
    std::printf(
        "    medians: click to tool start %.0f ms, tool run %.0f ms, tool end to screen %.0f ms\n",
        Median(before), Median(run), Median(after));
  }

  void MakeInputs() {
    // Random code whose first instructions differ: A starts with nop, B with inc eax.
    std::mt19937 random(20261217);
    const char first[2] = {'\x90', '\x40'};
    for (int i = 0; i < 2; ++i) {
      std::string bytes(m_options.size, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
      bytes[0] = first[i];
      Input& input = m_inputs[i];
      input.path = m_temp.File(i == 0 ? "a.bin" : "b.bin");
      input.source_path = m_temp.File(i == 0 ? "a.asm" : "b.asm");
      input.byte_set = BytesToByteSetText(bytes);
      // A line break after it, so that the editor's caret ends below its first line.
      input.source = "incbin \"" + input.path + "\"\n";
      if (!WriteWholeFile(input.path, bytes) ||
          !WriteWholeFile(input.source_path, "bits 32\n" + input.source)) {
        Fail("cannot write the inputs into " + m_temp.path());
      }
      const std::optional<std::string> listing = RunTool({"ndisasm", "-b", "32", input.path}, true);
      if (!listing) Fail("ndisasm failed");
      input.instructions = Instructions(*listing);
    }
    m_slow_source =
        "%assign i 0\n%rep 1000000\n%rep 1000000\n%assign i i+1\n%endrep\n%endrep\nnop\n";
  }

  void Launch() {
    LaunchOptions options = QuillonLaunchOptions(m_tmpdir.path(), m_runtime.path());
    if (m_options.time_limit_ms > 0) {
      options.set_env["QUILLON_TOOL_TIME_LIMIT_MS"] = std::to_string(m_options.time_limit_ms);
    }
    const std::optional<pid_t> pid = LaunchProgram(QuillonBinaryPath(), options);
    if (!pid) Fail("cannot start " + QuillonBinaryPath());
    m_pid = *pid;
    const std::optional<unsigned long> window = FindVisibleWindow(m_pid);
    if (!window) Fail("quillon showed no window");
    m_window = *window;
    // Let the first paint land before reading pixels.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // The repaint probe measures quillon only when quillon itself repaints the spot: while
  // it is stopped, the spot must stay covered.
  void CheckProbe() {
    m_screen->Settle(m_spot);
    kill(m_pid, SIGSTOP);
    const std::optional<double> stopped =
        m_screen->RepaintProbe(m_spot, std::chrono::milliseconds(300));
    kill(m_pid, SIGCONT);
    if (stopped) Fail("the X server repaints the probe spot by itself; the probe measures nothing");
    m_screen->Settle(m_spot);
  }

  // Selects all of a control's text and pastes text over it; waits until check shows it.
  void PasteInto(int x, int y, const std::string& text, const Region& check) {
    SetClipboard(m_app, text);
    const std::vector<char> before = m_screen->Grab(check);
    m_screen->Click(x, y);
    m_screen->Key(XK_a, true);
    m_screen->Key(XK_v, true);
    m_screen->WaitForChange({check}, {before}, "a paste");
    m_screen->Settle(m_spot);
  }

  // Clicks a command and waits for regions to change; the time from the click.
  double TimedClick(int x, int y, const std::vector<Region>& regions, const char* what) {
    std::vector<std::vector<char>> before;
    for (const Region& region : regions) before.push_back(m_screen->Grab(region));
    std::optional<Clock::time_point> tool_start, tool_end;
    std::function<void()> watch_tool;
    if (m_options.phases) {
      // An assembly runs two tools: the end is the first look without one after the last.
      watch_tool = [&] {
        if (!ChildProcesses(m_pid).empty()) {
          if (!tool_start) tool_start = Clock::now();
          tool_end.reset();
        } else if (tool_start && !tool_end) {
          tool_end = Clock::now();
        }
      };
    }
    const Clock::time_point start = m_screen->Click(x, y);
    const Clock::time_point end = m_screen->WaitForChange(regions, before, what, watch_tool);
    const double ms = Ms(end - start);
    m_last_tool_start = tool_start ? Ms(*tool_start - start) : -1;
    m_last_tool_end = tool_end ? Ms(*tool_end - start) : -1;
    m_screen->Settle(m_spot);
    return ms;
  }

  void AddPair(Pairs* pairs, double ours, double tools) const {
    pairs->Add(ours, tools);
    if (m_options.phases && m_last_tool_start >= 0) {
      pairs->tool_start.push_back(m_last_tool_start);
      pairs->tool_end.push_back(m_last_tool_end);
    }
  }

  // The input that the window does not show now, so that its result changes the screen.
  const Input& NextInput() {
    m_shown = 1 - m_shown;
    return m_inputs[m_shown];
  }

  // One disassembly and one ndisasm run over the same input.
  std::pair<double, double> TimedDisassembly() {
    const Input& input = NextInput();
    PasteInto(kBytesX, kBytesY, input.byte_set, kBytesLine);
    m_rss_mib.push_back(MemoryKiB(m_pid, "VmRSS:") / 1024.0);
    WaitUntilIdle(m_pid);
    const double ours =
        TimedClick(kDisassembleX, kDisassembleY, {kListingRow, kEditorLine}, "a disassembly");
    ++m_done_disassemblies;
    m_rss_mib.push_back(MemoryKiB(m_pid, "VmRSS:") / 1024.0);
    WaitUntilIdle(m_pid);
    const Clock::time_point start = Clock::now();
    if (!RunTool({"ndisasm", "-b", "32", input.path}, false)) Fail("ndisasm failed");
    return {ours, Ms(Clock::now() - start)};
  }

  Pairs DisassembleRounds() {
    Pairs pairs;
    // One warm-up round of each input.
    for (int round = 0; round < m_options.rounds + 2; ++round) {
      const auto [ours, tools] = TimedDisassembly();
      if (round >= 2) AddPair(&pairs, ours, tools);
    }
    return pairs;
  }

  Pairs AssembleRounds() {
    Pairs pairs;
    for (int round = 0; round < m_options.rounds + 2; ++round) {
      const Input& input = NextInput();
      PasteInto(kEditorX, kEditorY, input.source, kEditorLine);
      // Away from the editor, so that its caret does not blink in the watched line.
      m_screen->Click(kBytesX, kBytesY);
      m_screen->Settle(m_spot);
      WaitUntilIdle(m_pid);
      const double ours =
          TimedClick(kAssembleX, kAssembleY, {kListingRow, kEditorLine, kBytesLine}, "an assembly");
      const std::string output = m_temp.File("out.bin");
      WaitUntilIdle(m_pid);
      const Clock::time_point start = Clock::now();
      if (!RunTool({"nasm", "-f", "bin", "-o", output, input.source_path}, false) ||
          !RunTool({"ndisasm", "-b", "32", output}, false)) {
        Fail("nasm or ndisasm failed");
      }
      const double tools = Ms(Clock::now() - start);
      if (round >= 2) AddPair(&pairs, ours, tools);
    }
    return pairs;
  }

  // The editor holds the input's instructions, one a line, and the listing's first row
  // its first instruction.
  void CheckEditorHolds(const Input& input) {
    const std::string editor = CopyFromWindow(m_app, [this] {
      m_screen->Click(kEditorX, kEditorY);
      m_screen->Key(XK_a, true);
      m_screen->Key(XK_c, true);
    });
    const std::vector<std::string> lines = SplitLines(editor);
    if (lines != input.instructions) {
      size_t i = 0;
      while (i < lines.size() && i < input.instructions.size() &&
             lines[i] == input.instructions[i]) {
        ++i;
      }
      Fail("the editor does not hold ndisasm's instructions: " + std::to_string(lines.size()) +
           " lines against " + std::to_string(input.instructions.size()) +
           ", first difference at line " + std::to_string(i + 1));
    }
    // Ctrl+C copies the whole row, its five cells separated by tabs.
    const std::string row = CopyFromWindow(m_app, [this] {
      m_screen->Click(kListingX, kListingFirstRowY);
      m_screen->Key(XK_c, true);
    });
    std::string cell = row.substr(row.rfind('\t') == std::string::npos ? 0 : row.rfind('\t') + 1);
    while (!cell.empty() && (cell.back() == '\n' || cell.back() == '\r')) cell.pop_back();
    if (cell != input.instructions.front()) {
      Fail("the listing's first instruction is \"" + cell + "\", not \"" +
           input.instructions.front() + "\"");
    }
    m_screen->Settle(m_spot);
  }

  void CheckAssembled(const Input& input) {
    const std::string bytes =
        CopyFromWindow(m_app, [this] { m_screen->Click(kCopyBytesX, kCopyBytesY); });
    if (bytes != input.byte_set) Fail("the byte field does not hold the assembled bytes");
    CheckEditorHolds(input);
  }

  // Starts an assembly that runs until the time limit and probes the window every 50 ms
  // while it runs; the probes' times. Probes alternate: a repaint of the uncovered spot, and
  // Ctrl+End or Ctrl+Home in the byte field (which holds an assembled byte set of many
  // lines) until its first shown line changes.
  SlowRunProbes SlowRun() {
    PasteInto(kEditorX, kEditorY, m_slow_source, kEditorLine);
    m_screen->Click(kBytesX, kBytesY);
    m_screen->Key(XK_Home, true);
    m_screen->Settle(m_spot);
    const Clock::time_point start = m_screen->Click(kAssembleX, kAssembleY);
    while (ChildProcesses(m_pid).empty()) {
      if (Clock::now() - start > std::chrono::seconds(10)) Fail("the slow assembly never started");
      std::this_thread::sleep_for(kPoll);
    }
    // The click took the focus to the button; the field may be used during a run.
    m_screen->Click(kBytesX, kBytesY);
    SlowRunProbes probes;
    Clock::time_point next = Clock::now();
    constexpr auto kProbeLimit = std::chrono::seconds(30);
    for (int i = 0; !ChildProcesses(m_pid).empty(); ++i) {
      std::this_thread::sleep_until(next);
      next += std::chrono::milliseconds(50);
      if (i % 2 == 0) {
        const std::optional<double> probe = m_screen->RepaintProbe(m_spot, kProbeLimit);
        if (!probe) Fail("the window did not repaint for 30 s during the slow run");
        probes.repaint.push_back(*probe);
      } else {
        const KeySym key = i % 4 == 1 ? XK_End : XK_Home;
        const std::optional<double> probe = m_screen->KeyProbe(key, true, kBytesText, kProbeLimit);
        if (!probe) Fail("the byte field did not scroll for 30 s during the slow run");
        probes.key.push_back(*probe);
      }
    }
    m_slow_run_ms = Ms(Clock::now() - start);
    // It must have lasted until the time limit, or the probes saw no long run.
    const int limit_ms = m_options.time_limit_ms > 0 ? m_options.time_limit_ms : 10'000;
    if (m_slow_run_ms < 0.9 * limit_ms) {
      Fail("the slow assembly ended after " + std::to_string(m_slow_run_ms) + " ms");
    }
    m_screen->Settle(m_spot);
    return probes;
  }

  QGuiApplication* m_app;
  Options m_options;
  ScopedTempDir m_temp, m_tmpdir, m_runtime;
  Input m_inputs[2];
  std::string m_slow_source;
  pid_t m_pid = 0;
  bool m_ended = false;
  unsigned long m_window = 0;
  WindowUnderTest* m_screen = nullptr;
  std::vector<char> m_spot;
  int m_done_disassemblies = 0;
  int m_shown = 1;  // the input whose results the window shows: none yet, so A comes first
  double m_slow_run_ms = 0;
  double m_last_tool_start = -1, m_last_tool_end = -1;  // of the last timed click
  std::vector<double> m_rss_mib;                        // after each paste and each disassembly
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--phases") {
      options.phases = true;
      continue;
    }
    if (i + 1 >= argc) Fail("usage: " + name + " needs a value");
    const std::string value = argv[++i];
    if (name == "--size") {
      options.size = std::stoul(value);
    } else if (name == "--rounds") {
      options.rounds = std::stoi(value);
    } else if (name == "--memory-rounds") {
      options.memory_rounds = std::stoi(value);
    } else if (name == "--time-limit-ms") {
      options.time_limit_ms = std::stoi(value);
    } else if (name == "--screenshot") {
      options.screenshot = value;
    } else {
      Fail("unknown option " + name +
           " (--size BYTES --rounds N --memory-rounds N --time-limit-ms MS --screenshot PNG "
           "--phases)");
    }
  }
  if (options.size < 16 || options.size > (size_t{1} << 20) || options.rounds < 1) {
    Fail("--size takes 16 to 1048576 bytes, --rounds at least 1");
  }
  return options;
}

}  // namespace
}  // namespace quillon

int main(int argc, char** argv) {
  quillon::Options options;
  try {
    options = quillon::ParseOptions(argc, argv);
  } catch (const quillon::DriverFailure& failure) {
    std::fprintf(stderr, "quillon_window_driver: %s\n", failure.what());
    return 2;
  }
  // The driver's clipboard must live in the same X server as quillon.
  qputenv("QT_QPA_PLATFORM", "xcb");
  quillon::ScopedTempDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().c_str());
  }
  QGuiApplication app(argc, argv);
  int status = 2;
  std::thread measure([&] {
    try {
      quillon::Driver driver(&app, options);
      status = driver.Run();
    } catch (const quillon::DriverFailure& failure) {
      std::fprintf(stderr, "quillon_window_driver: %s\n", failure.what());
    }
    QMetaObject::invokeMethod(
        &app, [] { QGuiApplication::exit(0); }, Qt::QueuedConnection);
  });
  app.exec();
  measure.join();
  return status;
}
