// How a review draws a run's traces: the channels in the colours and with the titles of the main
// window's chart, the set-point in a lane of its own, and each run compared in a shade of its own.
#pragma once

#include "review/ReviewRun.h"

#include <QColor>
#include <QString>

struct TReviewTrace
{
    const char *Name;    // the chart channel's name
    const char *Title;   // its legend text and lane label
    QRgb Color;          // as the main window draws the channel (ChannelWidgets.h)
};

// Indexed by TChannel, then kSetpointTrace.
inline constexpr TReviewTrace ReviewTraces[kTraceCount] = {
    {"V", "V", 0xFFFF00},
    {"A", "A", 0x80FFFF},
    {"R", "RPM", 0xFF0000},
    {"C", "C", 0x00FF00},
    {"S", "Set-point", 0xE0E0E0},
};

// The shade of a colour for the run-th run (from 0): the first in the colour itself, the next
// lighter, then darker, then lighter still; and so on round.
QColor RunShade(const QColor &color, int run);
// "V", "V 2", ...: the legend text of a trace of the run-th run.
QString RunTraceTitle(int trace, int run);
