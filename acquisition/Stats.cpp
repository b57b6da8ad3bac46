// Running statistics per channel.
#include "acquisition/Stats.h"

#include <cmath>
#include <cstring>
#include <limits>

TStatsBlock Stats;

void RecordReading(TChannel channel, double v)
{
    if (std::isnan(v))
        return;
    v = HeldFinite(v);

    Stats.Current[channel] = v;
    if (Stats.Count[channel] < std::numeric_limits<int32_t>::max()) {
        // held at the largest finite double, so the mean of huge readings stays a number
        const double sum = Stats.Sum[channel] + v;
        Stats.Sum[channel] = HeldFinite(sum);
        Stats.Count[channel] = Stats.Count[channel] + 1;
        Stats.Average[channel] = Stats.Sum[channel] / Stats.Count[channel];
    }
    if (v > Stats.Max[channel])
        Stats.Max[channel] = v;
    if (v < Stats.Min[channel])
        Stats.Min[channel] = v;
}

void ClearStats()
{
    std::memset(&Stats, 0, sizeof Stats);
}
