/*
 * Starts the program: the heap, working folder and shutdown work are set up before Qt; then come
 * the application, icon, translations and fonts, and last the Program, whose window is shown
 * before the event loop runs.
 */
#include <QApplication>

#include "controls/font_substitutes.h"
#include "platform/heap.h"
#include "platform/program_folder.h"
#include "platform/shut_down.h"
#include "text/codepage.h"
#include "window/app_icon.h"
#include "window/chinese_translations.h"
#include "window/main_window.h"
#include "window/program.h"
#include "window/termination_signals.h"

int main(int argc, char** argv) {
  quillon::UseOneHeapForAllThreads();
  // data.dsn and the tools are found beside the program.
  quillon::EnterProgramFolder();
  quillon::RegisterShutDown();

  // Must exist before Program builds any widget.
  QApplication app(argc, argv);
  quillon::QuitOnTerminationSignals();
  QApplication::setWindowIcon(quillon::ApplicationIcon());
  const quillon::ChineseTranslations translations(QApplication::applicationDirPath());
  quillon::InstallFontSubstitutions();

  quillon::Program program(quillon::SystemCodePage());
  program.Window().RaiseCreated();
  program.Window().ShowCentred();
  return app.exec();
}
