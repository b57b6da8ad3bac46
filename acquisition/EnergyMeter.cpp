// Energy and charge by trapezoids.
#include "acquisition/EnergyMeter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMsPerHour = 3600.0 * 1000.0;
constexpr double kMilliPerUnit = 1000.0;
} // namespace

void TEnergyMeter::TIntegral::Add(int64_t time, double value)
{
    if (Open)
        Sum += (Value + value) / 2 * double(time - Time);
    Any = true;
    Open = true;
    Time = time;
    Value = value;
}

void TEnergyMeter::AddLine(int64_t timeMs, const TLineReadings &line)
{
    // a clock that went back would make a trapezoid negative: such a line counts at the latest time
    const int64_t time = m_anyLine ? std::max(timeMs, m_latestTime) : timeMs;
    m_anyLine = true;
    m_latestTime = time;
    const bool hasV = line.Present[chV] && std::isfinite(line.Value[chV]);
    const bool hasA = line.Present[chA] && std::isfinite(line.Value[chA]);
    if (hasV)
        m_latestV = line.Value[chV];
    if (hasA) {
        m_latestA = line.Value[chA];
        m_charge.Add(time, line.Value[chA]);
    }
    if ((hasV || hasA) && m_latestV && m_latestA) {
        const double power = *m_latestV * *m_latestA;
        if (std::isfinite(power))
            addPower(time, power);
    }
    dropOldPower();
}

void TEnergyMeter::addPower(int64_t time, double power)
{
    m_energy.Add(time, power);
    m_recent.push_back(TPoint{time, power, m_energy.Sum});
}

// Keeps the points of the last second and the one before them, which the window's start cuts.
void TEnergyMeter::dropOldPower()
{
    const int64_t windowStart = m_latestTime - kPowerWindowMs;
    while (m_recent.size() >= 2 && m_recent[1].Time <= windowStart)
        m_recent.pop_front();
}

void TEnergyMeter::Break()
{
    m_charge.Open = false;
    m_energy.Open = false;
    m_recent.clear();
}

void TEnergyMeter::Clear()
{
    *this = TEnergyMeter();
}

std::optional<double> TEnergyMeter::EnergyWh() const
{
    return m_energy.Any ? std::optional<double>(m_energy.Sum / kMsPerHour) : std::nullopt;
}

std::optional<double> TEnergyMeter::ChargeMah() const
{
    return m_charge.Any ? std::optional<double>(m_charge.Sum * kMilliPerUnit / kMsPerHour) : std::nullopt;
}

std::optional<double> TEnergyMeter::PowerW() const
{
    if (m_recent.empty())
        return std::nullopt;
    const int64_t windowStart = m_latestTime - kPowerWindowMs;
    const TPoint &last = m_recent.back();
    if (last.Time < windowStart)
        return std::nullopt;
    const TPoint &first = m_recent.front();
    double from = double(first.Time);
    double before = first.Before;
    if (first.Time < windowStart) {
        // the trapezoid the window's start cuts, up to the power there on the line between its ends
        const TPoint &next = m_recent[1];
        const double at = double(windowStart - first.Time);
        const double power = first.Value + (next.Value - first.Value) * at / double(next.Time - first.Time);
        from = double(windowStart);
        before += (first.Value + power) / 2 * at;
    }
    const double covered = double(last.Time) - from;
    if (covered <= 0)
        return last.Value;
    return (last.Before - before) / covered;
}
