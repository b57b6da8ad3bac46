// What a bench tells the others, as plain values: a decoded line, an event row, its status and
// the step summaries of a program. The session hands these to the publisher; a watcher reads the
// same values back from the broker.
#pragma once

#include "acquisition/Decoder.h"
#include "acquisition/SetPoint.h"
#include "programs/StepSummary.h"
#include "recording/RecordRow.h"
#include "recording/StepTimes.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

// A decoded line, stamped as a recording row is.
struct TBenchLine
{
    int64_t EpochMs = 0;            // wall clock: ms since 1970-01-01 00:00 UTC
    int32_t UtcOffsetSeconds = 0;   // local zone's offset at EpochMs, east of UTC positive
    int64_t ElapsedMs = 0;          // since the recording (or the session) started, monotonic
    TLineReadings Readings;
    int32_t Setpoint = kNoSetPoint; // last byte sent, 1..99; anything else: none

    bool operator==(const TBenchLine &o) const;
};

// An event row of a recording with its detail (the configuration for start and config, the
// device for device-lost, ...).
struct TBenchEvent
{
    int64_t EpochMs = 0;
    int32_t UtcOffsetSeconds = 0;
    int64_t ElapsedMs = 0;
    TRecordEvent Event = TRecordEvent::Start;   // never None: a line is a TBenchLine
    int32_t Setpoint = kNoSetPoint;
    QByteArray Detail;              // UTF-8 text; bytes that are not are sent as U+FFFD

    bool operator==(const TBenchEvent &o) const;
};

// What the bench is doing, sent whenever it changes and again every few seconds. Empty texts
// and a step of 0 are left out of the message.
struct TBenchStatus
{
    QString Port;                 // "COM1"
    bool PortOpen = false;
    bool Simulation = false;
    QByteArray Config;            // ConfigText(): "COM1 19200 8N1 multi-field; V x0.1 1 dec; ..."
    QString Program;              // the bench program that runs (its file name); empty: none
    int Step = 0;                 // its step, from 1; 0: none
    QString StepCommand;          // "hold 40 30"
    bool LimitsInForce = false;
    QString Limits;               // the limits, or why they are not in force
    QString Alarm;                // the safety alarm waiting for Acknowledge; empty: none
    QString Recording;            // the file recorded to; empty: not recording

    bool operator==(const TBenchStatus &o) const;
};

// The step summaries of a program that ended. Times maps the steps' Start and End (ms on the
// session's clock) to wall-clock time.
struct TBenchSteps
{
    QString Program;
    QVector<TStepResult> Steps;
    TStepTimes Times;
};
