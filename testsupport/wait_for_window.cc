// wait_for_window PROGRAM [ARG...]: starts PROGRAM in the X server of DISPLAY, returns as
// soon as it maps its first top-level window, then ends it (SIGKILL) and reaps it. Timing
// this whole command times the program's start-up to its first shown window. Exit status 0
// when a window was mapped within the limit.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

constexpr auto kLimit = std::chrono::seconds(30);

long WindowPid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr && items == 1) {
    pid = *reinterpret_cast<const long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: wait_for_window PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wait_for_window: no X display\n");
    return 2;
  }
  // Listen before the program starts, so its first map cannot be missed.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  unsetenv("QT_QPA_PLATFORM");
  pid_t child = 0;
  if (posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::perror("wait_for_window: cannot start the program");
    return 2;
  }

  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  bool mapped = false;
  while (!mapped && std::chrono::steady_clock::now() < deadline) {
    while (!mapped && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && WindowPid(display, event.xmap.window) == child) mapped = true;
    }
    if (mapped) break;
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    poll(&watch, 1, 100);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "wait_for_window: the program ended without a window\n");
      return 1;
    }
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  if (!mapped) std::fprintf(stderr, "wait_for_window: no window within the limit\n");
  return mapped ? 0 : 1;
}
