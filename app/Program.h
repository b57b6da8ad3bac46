// Program entry: the three windows, the message loop, and the guard around them.
#pragma once

#include <QString>

#include <functional>

struct TLaunch;

// Runs steps inside the entry guard: an error that escapes is shown in the standard exception
// display (a value that is no error object, with an empty message) and ends the program.
// Returns 0 either way.
int RunGuarded(const std::function<void()> &steps);

// Creates the main window, the configuration dialog and the splash, in that order, and runs the
// message loop until the main window has been closed (or SIGINT/SIGTERM closes it). QApplication
// must exist. launch says what the command line asked of the window.
void RunProgram(const TLaunch &launch);

// A watcher of launch.Watch alone (--watch): no main window, so no port is opened and nothing is
// sent; the loop ends when it is closed. QApplication must exist. kExitFailure, with *why, when
// the address cannot be watched (publish.ini cannot be used with it).
int RunWatcher(const TLaunch &launch, QString *why);
