#include <QApplication>

#include "app/app_icon.h"
#include "app/font_substitutes.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/program_folder.h"
#include "app/shut_down.h"
#include "app/termination_signals.h"
#include "text/codepage.h"

int main(int argc, char** argv) {
  // data.dsn and the tools are found beside the program.
  quillon::EnterProgramFolder();
  quillon::RegisterShutDown();

  QApplication app(argc, argv);
  quillon::QuitOnTerminationSignals();
  QApplication::setWindowIcon(quillon::ApplicationIcon());
  quillon::InstallFontSubstitutions();

  quillon::Program program(quillon::SystemCodePage());
  program.Window().RaiseCreated();
  program.Window().ShowCentred();
  return app.exec();
}
