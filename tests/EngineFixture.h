// An engine of the bench device's kind for closed-loop tests: the rpm a first-order lag (2 s)
// towards 30 rpm a set-point, read with seeded noise (4 rpm standard deviation), rounded.
#pragma once

#include "acquisition/Decoder.h"

#include <QtGlobal>

#include <cmath>
#include <random>

class TSimulatedEngine
{
public:
    static constexpr double kRpmPerSetPoint = 30;
    static constexpr double kLagSeconds = 2;
    static constexpr double kNoiseRpm = 4;

    explicit TSimulatedEngine(int setPoint, unsigned seed = 1)
        : m_setPoint(setPoint), m_rpm(setPoint * kRpmPerSetPoint), m_random(seed)
    {
    }

    void SetSetPoint(int setPoint) { m_setPoint = setPoint; }
    int SetPoint() const { return m_setPoint; }
    // Moves on by ms, exactly: the lag over any cutting of time is the same.
    void Advance(qint64 ms)
    {
        const double target = m_setPoint * kRpmPerSetPoint;
        m_rpm = target + (m_rpm - target) * std::exp(-double(ms) / 1000.0 / kLagSeconds);
    }
    double Rpm() const { return m_rpm; }
    // A line carrying a noisy rpm reading.
    TLineReadings Reading()
    {
        TLineReadings line;
        line.Present[chR] = true;
        line.Value[chR] = std::round(m_rpm + std::normal_distribution<double>(0, kNoiseRpm)(m_random));
        return line;
    }

private:
    int m_setPoint;
    double m_rpm;
    std::mt19937 m_random;
};
