// The recorder without a window: the port as Cfg says, every line decoded and recorded until
// SIGINT or SIGTERM, a status line on standard error every ten seconds, and a lost device waited
// for. Needs no display.
#pragma once

struct TLaunch;

// Runs until a signal ends it (exit 0) or it cannot go on (exit 1, with a line saying why).
// A QCoreApplication must exist; the working directory is the program's folder.
int RunHeadless(const TLaunch &launch);
