// SIGINT and SIGTERM as ordinary events: the handler only writes a byte to a pipe, and the event
// loop calls back on its own thread, where a recording can be closed cleanly.
#pragma once

#include <functional>

// Installs the handlers; onSignal runs on the thread of the event loop, once per signal
// received. Call once, after the application object exists.
void QuitOnSignals(std::function<void()> onSignal);
