// A plausible engine on the bench: the rpm answers each set-point as a first-order lag, the current
// and voltage follow the rpm, and the temperature climbs with the load and cools back towards the
// air around. Readings come out in the units sent on the line.
#pragma once

#include <random>

class EngineModel
{
public:
    static constexpr int kSetPointMin = 1;
    static constexpr int kSetPointMax = 99;
    static constexpr double kIdleRpm = 600;         // before any set-point
    static constexpr double kRpmPerSetPoint = 30;   // set-point 50 -> 1500 rpm
    static constexpr double kRpmLagSeconds = 2;     // time constant of the rpm
    static constexpr double kAmbientCelsius = 22;
    // Time constant of the temperature: at the highest set-points it passes 90 C in a minute or two.
    static constexpr double kHeatLagSeconds = 60;

    // heatLagSeconds > 0.
    explicit EngineModel(double heatLagSeconds = kHeatLagSeconds);

    // 1..99; other values are not set-points and leave the target as it is.
    void setSetPoint(int setPoint);
    // Moves the engine on by the given simulated time, alike for any cutting of it: the rpm after
    // t seconds at one set-point is exactly target + (start - target) * exp(-t / kRpmLagSeconds),
    // and the temperature follows the rpm as it moves, long steps included.
    void advance(double seconds);

    double targetRpm() const;
    // Where the temperature heads at the present rpm: the air around plus a rise that grows with
    // the square of the rpm, so that high set-points run hot and low ones stay cool.
    double targetCelsius() const;

    // The state without measuring noise.
    double trueRpm() const { return m_rpm; }
    double trueCelsius() const { return m_celsius; }

    // Readings with a little noise, rounded: tenths of a volt, hundredths of an ampere, rpm,
    // tenths of a degree Celsius.
    int voltsTenths(std::mt19937 &random) const;
    int ampsHundredths(std::mt19937 &random) const;
    int rpm(std::mt19937 &random) const;
    int celsiusTenths(std::mt19937 &random) const;

private:
    double amps() const;

    double m_heatLagSeconds;
    int m_setPoint = 0;
    double m_rpm = kIdleRpm;
    double m_celsius = kAmbientCelsius;
};
