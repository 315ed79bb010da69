#include <QCoreApplication>

#include "platform/shut_down.h"
#include "tools/console_runner.h"
#include "window/termination_signals.h"

namespace quillon {

// Windows has no such signals, and a window program gets no console control events. The
// end of the session reaches Qt as WM_ENDSESSION, which emits aboutToQuit and then lets
// Windows kill the process without running the exit procedures: so the tool and the
// private temporary directory go at aboutToQuit. Whatever else ends Quillon, even the task
// manager, a running tool goes with it: the runner starts each tool in a job object that
// is killed when Quillon's handle to it closes.
void QuitOnTerminationSignals() {
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                   QCoreApplication::instance(), [] {
                     StopAllTools();
                     ShutDown();
                   });
}

}  // namespace quillon
