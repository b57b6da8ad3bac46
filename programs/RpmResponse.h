// How the engine's rpm answered a change of set-point over one hold: rise time, settling time
// and overshoot, from the readings taken while the hold ran.
#pragma once

#include <QVector>

#include <optional>

constexpr double kRiseFrom = 0.1;       // rise time runs from 10 % of the change ...
constexpr double kRiseTo = 0.9;         // ... to 90 % of it
constexpr double kSettlingBand = 0.02;  // settled: within 2 % of the hold's mean rpm

struct TRpmPoint
{
    qint64 Time;   // ms
    double Rpm;
};

struct TRpmResponse
{
    std::optional<double> RiseSeconds;
    std::optional<double> SettlingSeconds;
    std::optional<double> OvershootPercent;
};

// readings: the hold's rpm readings in time order, none before start (ms). levelBefore: the
// last rpm reading before the hold, when there was one. holdMean: the hold's mean rpm.
//
// The change is holdMean - levelBefore. Rise time runs from the first crossing of 10 % of the
// change to the first crossing of 90 %, interpolating linearly between readings; the rpm counts
// as levelBefore at start. Settling time runs from start to the last reading more than 2 % of
// holdMean away from it (0 when none is). Overshoot is the largest excursion beyond holdMean in
// the direction of the change, in percent of the change (0 when none goes beyond).
// Without levelBefore, or when the change is 0, only the settling time is given; rise time is
// missing also when the rpm never reached 90 % of the change.
TRpmResponse RpmResponse(const QVector<TRpmPoint> &readings, qint64 start, std::optional<double> levelBefore,
                         double holdMean);
