// The safety check on readings.
#include "limits/LimitChecker.h"

#include "acquisition/Channel.h"
#include "base/DecimalText.h"

#include <cmath>

TLimitChecker::TLimitChecker(const TSafetyLimits &limits)
    : m_limits(limits)
{
}

void TLimitChecker::SetLimits(const TSafetyLimits &limits)
{
    // Hold timers started under the old limits would count time against new ones, so they start
    // over; a trip already standing is left for Acknowledge.
    m_limits = limits;
    resetTimers();
}

void TLimitChecker::resetTimers()
{
    for (TBeyond &b : m_beyond)
        b = TBeyond();
}

TLimitTrip UncheckedTrip(TChannel channel, qint64 time, const QString &text)
{
    TLimitTrip trip;
    trip.Kind = TLimitTrip::TKind::Unchecked;
    trip.Channel = channel;
    trip.Time = time;
    trip.Text = text;
    return trip;
}

std::optional<TLimitTrip> TLimitChecker::TripUnchecked(const TLimitTrip &trip)
{
    // Only the first trip is kept, so the window reacts to one trip at a time.
    if (m_trip)
        return std::nullopt;
    m_trip = trip;
    return trip;
}

void TLimitChecker::Acknowledge()
{
    m_trip.reset();
    resetTimers();
}

namespace {
constexpr int kShownDigits = 6;
} // namespace

std::optional<TLimitTrip> TLimitChecker::Check(TChannel channel, double value, qint64 time)
{
    // While tripped, readings are passed over and no timer moves. A NaN reading leaves its
    // channel's timer as it was.
    if (m_trip || std::isnan(value))
        return std::nullopt;
    const TChannelLimit &limit = m_limits.Channels[channel];
    TBeyond &beyond = m_beyond[channel];

    std::optional<TLimitSide> side;
    // The comparisons are strict: a reading equal to a limit counts as inside.
    if (limit.Max && value > *limit.Max)
        side = TLimitSide::Above;
    else if (limit.Min && value < *limit.Min)
        side = TLimitSide::Below;
    if (!side) {
        beyond.Active = false;
        return std::nullopt;
    }
    // A new stretch, or a switch from one side to the other, restarts the timer at this reading.
    if (!beyond.Active || beyond.Side != *side)
        beyond = TBeyond{true, *side, time};
    // With a hold of 2000 and a timer started at 1000, a reading at 2999 waits and one at 3000
    // trips.
    if (time - beyond.Since < limit.HoldMs)
        return std::nullopt;

    TLimitTrip trip;
    trip.Channel = channel;
    trip.Value = value;
    trip.Side = *side;
    // The side is Above only when Max is set, and Below only when Min is set, so the limit read
    // here is always present.
    trip.Limit = *side == TLimitSide::Above ? *limit.Max : *limit.Min;
    trip.Time = time;
    // the reading as a person reads it (47.9, not the double 47.900000000000006); the limit as set
    trip.Text = QStringLiteral("%1 %2 %3 %4")
                    .arg(QLatin1String(Channels[channel].Name), QString::number(value, 'g', kShownDigits),
                         *side == TLimitSide::Above ? QStringLiteral("above max") : QStringLiteral("below min"),
                         ShortestText(trip.Limit));
    m_trip = trip;
    return trip;
}
