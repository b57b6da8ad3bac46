// Running statistics per channel.
#include "acquisition/Stats.h"

#include <cmath>
#include <cstring>
#include <limits>

TStatsBlock Stats;

void RecordReading(TChannel channel, double v)
{
    RecordReadingInto(Stats, channel, v);
}

void RecordReadingInto(TStatsBlock &stats, TChannel channel, double v)
{
    if (std::isnan(v))
        return;
    v = HeldFinite(v);

    stats.Current[channel] = v;
    if (stats.Count[channel] < std::numeric_limits<int32_t>::max()) {
        // held at the largest finite double, so the mean of huge readings stays a number
        const double sum = stats.Sum[channel] + v;
        stats.Sum[channel] = HeldFinite(sum);
        stats.Count[channel] = stats.Count[channel] + 1;
        stats.Average[channel] = stats.Sum[channel] / stats.Count[channel];
    }
    if (v > stats.Max[channel])
        stats.Max[channel] = v;
    if (v < stats.Min[channel])
        stats.Min[channel] = v;
}

void ClearStats()
{
    std::memset(&Stats, 0, sizeof Stats);
}
