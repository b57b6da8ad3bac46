// The throttle profile a profile step replays: the set-point column of a recording, or a
// two-column "seconds,setpoint" CSV (with or without its header), read into the points where
// the set-point changes.
#pragma once

#include "programs/BenchProgram.h"

constexpr qint64 kMaxProfileFileSize = 256LL * 1024 * 1024;   // hours of a recording

// Reads the CSV text: "" and *points, or what is wrong ("line 12: set-point \"x\" is not a
// whole number"). The time column is a recording's elapsed_s or a seconds column (the first of
// two columns without a header); times may not go back. Rows without a set-point (a recording's
// rows before the first byte sent) are left out. The points start at the first set-point (time
// 0), then one per change, and the last row's time with its set-point, which gives the
// profile's length; a profile that lasts no time is refused.
QString ReadProfileText(const QString &text, QVector<TProfilePoint> *points);
// Reads the file (at most kMaxProfileFileSize bytes) as ReadProfileText does.
QString ReadProfileFile(const QString &fileName, QVector<TProfilePoint> *points);
