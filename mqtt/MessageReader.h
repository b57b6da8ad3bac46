// Reads what arrives from the broker back into the values a bench told (BenchMessages.h). The
// bytes are untrusted: anything that is not exactly a message of the contract (not JSON, too
// large, a wrong or missing field, a key the contract does not have, a number that is no finite
// number, a message naming another bench than its topic) is refused whole, with the reason.
// Pure: no broker, no clock.
#pragma once

#include "mqtt/BenchMessages.h"
#include "mqtt/Topics.h"

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <cstdint>

enum class TRejection {
    None,
    Topic,        // not rotavolt/BENCH/status, readings, events or steps
    Size,         // more than kMaxMessageBytes, or more lines or steps than a message carries
    NotJson,      // no JSON object
    OtherBench,   // the message names another bench than its topic
    Missing,      // a field the message must have is not there
    Unknown,      // a key the contract does not have
    Value,        // a field of the wrong type or out of its range
};

// "topic", "size", "not JSON", "other bench", "missing field", "unknown field", "bad value".
const char *RejectionWord(TRejection rejection);

struct TStatusMessage
{
    bool Online = false;
    bool HasTime = false;           // the last will has no time
    int64_t EpochMs = 0;            // when the bench sent it
    int32_t UtcOffsetSeconds = 0;
    TBenchStatus Status;            // all empty when offline
};

struct TStepsMessage
{
    QString Program;
    QVector<TStepResult> Steps;     // Start and End in ms since 1970 (UTC); Counts left at 0
};

struct TBenchMessage
{
    TTopic Topic = TTopic::Status;
    QString Bench;
    TStatusMessage Status;          // Topic Status
    QVector<TBenchLine> Lines;      // Topic Readings: one or more, oldest first
    TBenchEvent Event;              // Topic Events
    TStepsMessage Steps;            // Topic Steps
};

struct TMessageRead
{
    TRejection Rejection = TRejection::None;
    QString Why;                    // for the user: "bad value: lines[2].V is not a number"
    TBenchMessage Message;          // only when Rejection is None

    bool Ok() const { return Rejection == TRejection::None; }
};

TMessageRead ReadBenchMessage(QByteArrayView topic, QByteArrayView payload);

// A time as recordings write it, "2026-12-11T19:02:03.123+01:00" (years 0000 to 9999, the
// offset within +-23:59): the instant in ms since 1970 and the offset. False for anything else.
bool ReadTimeText(QStringView text, int64_t *epochMs, int32_t *offsetSeconds);
