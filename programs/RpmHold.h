// The controller of a hold-rpm step: a PI controller from the rpm read to a whole set-point,
// with anti-windup, kept inside 1..max-setpoint. A set-point has whole steps only (30 rpm on the
// bench device), so in a steady hold it dithers between neighbours and the integral finds
// their mix.
#pragma once

#include <QtGlobal>

class TRpmHold
{
public:
    // kp: set-point per rpm of error; ki: set-point per rpm-second. The integral starts at
    // startSetPoint (the one in force), so that the hold takes over without a jump.
    TRpmHold(double targetRpm, double kp, double ki, int maxSetPoint, int startSetPoint);

    // One control step: rpm the latest reading, seconds since the step before (or since the
    // start). Returns the set-point to send.
    int Update(double rpm, double seconds);
    double Integral() const { return m_integral; }

private:
    double m_target;
    double m_kp;
    double m_ki;
    int m_max;
    double m_integral;
};
