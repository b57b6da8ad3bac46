// The hold-rpm controller.
#include "programs/RpmHold.h"

#include "acquisition/SetPoint.h"

#include <algorithm>
#include <cmath>

TRpmHold::TRpmHold(double targetRpm, double kp, double ki, int maxSetPoint, int startSetPoint)
    : m_target(targetRpm), m_kp(kp), m_ki(ki), m_max(std::clamp(maxSetPoint, kMinSetPoint, kMaxSetPoint))
    , m_integral(std::clamp(startSetPoint, kMinSetPoint, m_max))
{
}

int TRpmHold::Update(double rpm, double seconds)
{
    const double error = m_target - rpm;
    const double wanted = m_integral + m_kp * error;
    // anti-windup: the integral does not grow while the output is at a bound and the error
    // pushes it further; it stays within the bounds as well
    const bool pushesUp = wanted > m_max && error > 0;
    const bool pushesDown = wanted < kMinSetPoint && error < 0;
    if (!pushesUp && !pushesDown && std::isfinite(error))
        m_integral = std::clamp(m_integral + m_ki * error * std::max(0.0, seconds), double(kMinSetPoint), double(m_max));
    if (!std::isfinite(wanted))
        return int(std::lround(m_integral));
    return int(std::clamp<long>(std::lround(std::clamp(wanted, -1e6, 1e6)), kMinSetPoint, m_max));
}
