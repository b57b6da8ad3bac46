// Running statistics per channel: last reading, sum, count, mean, maximum and minimum.
#pragma once

#include "acquisition/Channel.h"

#include <cmath>
#include <cstdint>
#include <limits>

struct TStatsBlock
{
    double Current[kChannelCount];
    double Average[kChannelCount];
    double Sum[kChannelCount];
    double Max[kChannelCount];     // largest of 0 and all readings
    double Min[kChannelCount];     // smallest of 0 and all readings
    int32_t Count[kChannelCount];
};

extern TStatsBlock Stats;

// Records one reading, already scaled. A reading that is not a number is ignored and an
// infinite one is taken as the largest finite double of its sign, so no register ever holds
// NaN; the sum is held at the largest finite double of its sign, so the mean stays finite. Once Count reaches its 32-bit limit it stays there, and so do Sum and Average (the mean
// of the readings counted); Current, Max and Min go on following the readings.
void RecordReading(TChannel channel, double v);
// The same into registers of a view's own (a watcher of another bench), never the global ones.
void RecordReadingInto(TStatsBlock &stats, TChannel channel, double v);

// An infinity held at the largest finite double of its sign: the registers, the chart and the
// meter all keep that, and sums of them stay numbers.
inline double HeldFinite(double v)
{
    return std::isinf(v) ? std::copysign(std::numeric_limits<double>::max(), v) : v;
}

// Sets every register of every channel to zero.
void ClearStats();
