// The safety check on every reading: trips when a channel's readings stay beyond one of its
// limits for its hold time, and stays tripped until the user acknowledges it. Pure: the window
// sends the minimum set-point and stops a running program when it trips.
#pragma once

#include "limits/SafetyLimits.h"

#include <QString>

#include <optional>

enum class TLimitSide { Below, Above };

struct TLimitTrip
{
    // Beyond: a reading stayed beyond a limit. Unchecked: a limit could not be checked (its
    // channel fell silent while a program ran, or the limits left force): Value, Side and
    // Limit say nothing then.
    enum class TKind { Beyond, Unchecked };

    TKind Kind = TKind::Beyond;
    TChannel Channel = chV;
    double Value = 0;          // the reading that tripped
    TLimitSide Side = TLimitSide::Above;
    double Limit = 0;          // the limit it was beyond
    qint64 Time = 0;           // ms, of that reading
    QString Text;              // "C 91.5 above max 90"
};

// A trip for a limit that could not be checked: text says why.
TLimitTrip UncheckedTrip(TChannel channel, qint64 time, const QString &text);

// A reading beyond a limit (strictly above max, strictly below min) starts its channel's hold
// timer; a reading back inside, or beyond the other limit, starts it over. A reading at or
// after the timer's start plus the hold time, still beyond, trips (with a hold of 0 the first
// one does). While tripped every reading is passed over; acknowledging clears the trip and
// every timer, so a channel still beyond trips again after its hold time. Readings that are
// not a number are passed over.
class TLimitChecker
{
public:
    explicit TLimitChecker(const TSafetyLimits &limits = {});

    // New limits: every timer starts over; a trip stays until acknowledged.
    void SetLimits(const TSafetyLimits &limits);
    const TSafetyLimits &Limits() const { return m_limits; }

    // One reading of a channel at time (ms); returns the trip when this reading trips.
    std::optional<TLimitTrip> Check(TChannel channel, double value, qint64 time);

    // Trips for a limit that could not be checked (see UncheckedTrip); nothing while tripped.
    std::optional<TLimitTrip> TripUnchecked(const TLimitTrip &trip);

    bool IsTripped() const { return m_trip.has_value(); }
    const std::optional<TLimitTrip> &Trip() const { return m_trip; }
    void Acknowledge();

private:
    struct TBeyond
    {
        bool Active = false;
        TLimitSide Side = TLimitSide::Above;
        qint64 Since = 0;
    };

    void resetTimers();

    TSafetyLimits m_limits;
    TBeyond m_beyond[kChannelCount];
    std::optional<TLimitTrip> m_trip;
};
