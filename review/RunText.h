// What is said about a run in words, in the review's header line and in its report: when it
// started, how long it ran, how it ended, and what of its file could not be read.
#pragma once

#include "review/ReviewRun.h"

#include <QString>
#include <QStringList>

// "42.5 s", "12 min 05 s", "3 h 02 min 05 s".
QString DurationText(double seconds);
// The local time of run time x as the file gives it: "2026-12-12 15:19:30 +01:00".
QString RunTimeText(const TRunFacts &facts, double x);
// "stopped: stopped by the user", or "cut short: no stop row (the recorder was killed, crashed
// or lost power)"; saved chart data have no ending to tell.
QString EndedText(const TRunFacts &facts);
// What was left out, one sentence each: rows that could not be read (the first few by line),
// a last row cut short, NUL bytes at the end, a read error.
QStringList LeftOutTexts(const TRunFacts &facts);
