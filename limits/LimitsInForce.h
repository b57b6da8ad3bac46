// Whether the limits of the file can act with the configuration in force: a limit on a channel
// whose readings are all 0 (a multiplier of 0) or never decoded guards nothing, so the limits are
// not in force then and programs do not start, though what can be checked still is.
#pragma once

#include "config/ConfigData.h"
#include "limits/SafetyLimits.h"

struct TLimitsInForce
{
    bool InForce = true;     // nothing wrong: programs may start
    bool Any = false;        // a limits file with limits was read
    TSafetyLimits Limits;    // to check on every reading
    // For the user: the file's message, or why limits that read cannot act ("Limits not in
    // force: [A] max 8 cannot act: the A multiplier is 0, so every A reading is 0").
    QString Message;
};

TLimitsInForce JudgeLimits(const TLimitsLoad &load, const TConfigData &config);
