// The fields of the safety-limits dialog as texts, and the limits they give: read as the
// limits file is read, with a point as decimal separator in every locale.
#pragma once

#include "limits/SafetyLimits.h"

#include <QByteArray>
#include <QString>

// A field per key of the file, in its order.
enum TLimitField : int {
    lfMin = lkMin,
    lfMax = lkMax,
    lfHold = lkHoldMs,
    lfStale = lkStaleMs,
    kLimitFieldCount = kLimitKeyCount
};

struct TLimitTexts
{
    QString Text[kChannelCount][kLimitFieldCount];   // by TChannel, then TLimitField
};

// Fields that show limits: min and max as the file writes them, "" for none; every channel's
// hold and stale times, also of one without a limit.
TLimitTexts TextsOfLimits(const TSafetyLimits &limits);

// Fields for a limits file the strict reader refused, for the user to mend: the value of every
// min, max, hold_ms and stale_ms key in a channel's section as the file has it, right or wrong
// (the last one where a key is given twice); the default times where none is given. Lines that
// are not "[section]" or "key=value", and unknown sections and keys, are left out.
TLimitTexts TextsOfLimitsFile(const QByteArray &bytes);

struct TLimitsRead
{
    bool Ok = false;
    TSafetyLimits Limits;    // as read, when Ok
    // What is wrong, as the file reader says it: "[C] max "9o" is not a number",
    // "[C] min 90 is not below max 80".
    QString Error;
    int Channel = -1;        // the field at fault: its channel, -1 when Ok
    TLimitField Field = lfMin;
};

// Reads the fields. Min and max: a plain decimal, or empty for no limit. Hold: a whole number
// of ms from 0 to kMaxHoldMs, stale: from kMinStaleMs to kMaxStaleMs; empty for the default.
// Spaces around a text are passed over. Then the limits are checked as the file's are (min
// below max).
TLimitsRead LimitsOfTexts(const TLimitTexts &texts);
