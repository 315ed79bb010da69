#pragma once

namespace quillon {

// SIGTERM, SIGHUP and SIGINT end the program as closing its window does: a running tool and
// everything it started are killed at once, no tool starts any more, and the event loop
// ends, so that the exit procedures (ShutDown: the private temporary directory) run. Call
// once, after the application object exists.
void QuitOnTerminationSignals();

}  // namespace quillon
