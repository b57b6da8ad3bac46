// Safety limits written briefly in test tables: limits(chC, limit({}, 90)).
#pragma once

#include "limits/SafetyLimits.h"

#include <QMetaType>

#include <optional>

Q_DECLARE_METATYPE(TSafetyLimits)

inline TChannelLimit limit(std::optional<double> min, std::optional<double> max, int holdMs = kDefaultHoldMs,
                           int staleMs = kDefaultStaleMs)
{
    TChannelLimit l;
    l.Min = min;
    l.Max = max;
    l.HoldMs = holdMs;
    l.StaleMs = staleMs;
    return l;
}

// base with one channel's limit replaced: limits(chA, limit({}, 25), limits(chC, limit({}, 90)))
inline TSafetyLimits limits(TChannel ch, const TChannelLimit &l, TSafetyLimits base = {})
{
    base.Channels[ch] = l;
    return base;
}
