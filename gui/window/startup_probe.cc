// Measures one start-up of the program with the scheme file of a given folder: the time from
// before the window is made until it has been shown, and the process's peak memory then.
// Usage: startup_probe <folder>. Prints "elapsed_ms=", "peak_kb=" and "status=" lines.

#include <unistd.h>

#include <QApplication>
#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "controls/font_substitutes.h"
#include "controls/status_bar.h"
#include "platform/shut_down.h"
#include "text/codepage.h"
#include "window/main_window.h"
#include "window/program.h"

namespace {

// VmHWM of /proc/self/status, in KiB.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: startup_probe <folder holding data.dsn or none>\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  quillon::RegisterShutDown();
  QApplication app(argc, argv);
  quillon::InstallFontSubstitutions();

  const auto start = std::chrono::steady_clock::now();
  quillon::Program program(quillon::SystemCodePage());
  program.Window().RaiseCreated();
  program.Window().ShowCentred();
  QApplication::processEvents();
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;

  std::printf("elapsed_ms=%.3f\npeak_kb=%ld\nstatus=%s\n", elapsed.count(), PeakKilobytes(),
              program.Window().状态条1->Text().toUtf8().constData());
  return 0;
}
