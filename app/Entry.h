// What the executable does with its command line: help and version, the program's folder, the
// window or the headless recorder, and the errors and exit statuses users' scripts rely on.
#pragma once

#include <QProcessEnvironment>
#include <QString>

// Runs the program as argv asks and returns its exit status.
int RunFromCommandLine(int argc, char *argv[]);

// Why no window can be shown in this environment (no display server to reach), or empty when one
// can. Decided from the environment alone, before Qt tries and gives up with a crash report.
QString DisplayProblem(const QProcessEnvironment &environment);
