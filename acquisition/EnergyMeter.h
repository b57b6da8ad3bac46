// Energy (Wh) and charge (mAh) drawn, and the mean electrical power of the last second, integrated
// from decoded lines by trapezoids on the lines' own times. Pure: the bench session feeds it every
// line and tells it where the device was away; a step summary keeps one per step.
#pragma once

#include "acquisition/Decoder.h"

#include <cstdint>
#include <deque>
#include <optional>

// Points of the integrals:
// - charge: every line with an A reading; a line without one is no point, so the next trapezoid
//   spans from the A reading before it.
// - power: every line with a V or an A reading, once both channels have had one since Clear:
//   V x A with the other channel's latest reading (as the step summaries and a review count
//   their mean power). A line with neither is no point.
// A trapezoid joins two consecutive points of an integral, never across Break (a device gap):
// the first point after it starts afresh. Readings that are not finite numbers are no readings,
// nor is a product V x A too large for a double a power point.
// A negative current counts back. Times are milliseconds that never go back.
class TEnergyMeter
{
public:
    static constexpr int64_t kPowerWindowMs = 1000;   // the "last second" of the mean power

    void AddLine(int64_t timeMs, const TLineReadings &line);
    // The device went away: nothing is integrated from the last points to the next ones.
    void Break();
    // Everything forgotten, the totals at 0 (Clear Data, a new recording).
    void Clear();

    // Since Clear; none until the integral had a point.
    std::optional<double> EnergyWh() const;
    std::optional<double> ChargeMah() const;
    // The time-weighted mean of the power over the last second before the latest line, as far as
    // power points of the current stretch (since Clear or Break) cover it; a single point gives
    // its own power. None when no power point lies in that second.
    std::optional<double> PowerW() const;

private:
    struct TPoint
    {
        int64_t Time;
        double Value;
        double Before;   // the energy integral up to this point (W ms)
    };
    // A running trapezoid integral of one quantity.
    struct TIntegral
    {
        bool Any = false;          // a point since Clear
        bool Open = false;         // a point since Clear or Break: the next joins it
        int64_t Time = 0;
        double Value = 0;
        double Sum = 0;            // unit x ms

        void Add(int64_t time, double value);
    };

    void addPower(int64_t time, double power);
    void dropOldPower();

    TIntegral m_charge;
    TIntegral m_energy;
    std::optional<double> m_latestV;
    std::optional<double> m_latestA;
    int64_t m_latestTime = 0;
    bool m_anyLine = false;
    // the power points of the current stretch (since Clear or Break) in the last second, and the
    // one before them that the window's start cuts
    std::deque<TPoint> m_recent;
};
