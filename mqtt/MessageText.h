// The JSON of each topic, word for word the contract of the README's "Many benches": every
// message names its bench; times, elapsed seconds and numbers are written as a recording writes
// them; a figure a line or a step does not have is left out, never written empty or null.
#pragma once

#include "mqtt/BenchMessages.h"
#include "recording/CsvText.h"

#include <QByteArray>
#include <QString>

// A readings message carries at most this many lines; a steps message at most this many steps
// (the last ones), so that every message stays well below kMaxMessageBytes.
constexpr int kMaxLinesPerMessage = 100;
constexpr int kMaxStepsPerMessage = 1000;
// What a watcher reads at most of one message.
constexpr int kMaxMessageBytes = 1024 * 1024;

// One per publisher: it keeps the text of the current second as a recording does.
class TMessageWriter
{
public:
    explicit TMessageWriter(const QString &bench);

    // {"bench":"b","lines":[{"time":"...","elapsed_s":0.008,"V":12.4,...,"setpoint":40},...]}
    QByteArray Lines(const TBenchLine *lines, int count);
    // {"bench":"b","time":"...","elapsed_s":2.986,"event":"device-lost","setpoint":40,"detail":"..."}
    QByteArray Event(const TBenchEvent &event);
    // {"bench":"b","state":"online","time":"...","port":"COM1","port_open":true,...}; the time is
    // when it is sent.
    QByteArray Status(const TBenchStatus &status, int64_t epochMs, int32_t offsetSeconds);
    // {"bench":"b","state":"offline"}: the last will, and the last word of a publisher that stops.
    QByteArray Offline() const;
    // {"bench":"b","program":"steps.txt","steps":[{"step":1,"command":"hold 20 30",...},...]}
    QByteArray Steps(const TBenchSteps &steps);

private:
    QByteArray m_bench;   // the bench as a JSON string
    TTimeText m_time;
};
