// The rpm response of one hold.
#include "programs/RpmResponse.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsPerSecond = 1000.0;

// The first time the rpm reaches level moving in direction (+1 or -1), interpolated between
// the reading before and the one that reached it. The first point is below the level.
std::optional<double> firstCrossing(const QVector<TRpmPoint> &readings, TRpmPoint first, double level, double direction)
{
    double prevTime = double(first.Time);
    double prevRpm = first.Rpm;
    for (const TRpmPoint &p : readings) {
        if (direction * (p.Rpm - level) >= 0.0)
            return prevTime + (level - prevRpm) / (p.Rpm - prevRpm) * (double(p.Time) - prevTime);
        prevTime = double(p.Time);
        prevRpm = p.Rpm;
    }
    return std::nullopt;
}

} // namespace

TRpmResponse RpmResponse(const QVector<TRpmPoint> &readings, qint64 start, std::optional<double> levelBefore,
                         double holdMean)
{
    TRpmResponse response;
    // Example: a hold mean of 3000 rpm gives a band of 60 rpm.
    const double band = kSettlingBand * std::abs(holdMean);
    // Starting at start makes the settling time 0 when no reading leaves the band.
    qint64 lastOutside = start;
    for (const TRpmPoint &p : readings) {
        if (std::abs(p.Rpm - holdMean) > band)
            lastOutside = p.Time;
    }
    response.SettlingSeconds = double(lastOutside - start) / kMsPerSecond;

    if (!levelBefore)
        return response;
    const double change = holdMean - *levelBefore;
    // A zero or non-finite change leaves only the settling time.
    if (change == 0.0 || !std::isfinite(change))
        return response;
    const double direction = change > 0.0 ? 1.0 : -1.0;

    double beyond = 0.0;
    // beyond starts at 0, so readings short of the mean give no overshoot. Example: a change of
    // +1000 and a peak 50 above the mean give 5 %.
    for (const TRpmPoint &p : readings)
        beyond = std::max(beyond, direction * (p.Rpm - holdMean));
    response.OvershootPercent = beyond / std::abs(change) * 100.0;

    const TRpmPoint before{start, *levelBefore};
    // Both crossings are measured from levelBefore at the step's start, so a rise already under
    // way before the first reading still counts.
    const std::optional<double> from = firstCrossing(readings, before, *levelBefore + kRiseFrom * change, direction);
    const std::optional<double> to = firstCrossing(readings, before, *levelBefore + kRiseTo * change, direction);
    if (from && to)
        response.RiseSeconds = (*to - *from) / kMsPerSecond;
    return response;
}
