// The benches a fleet watcher has heard of, from their status messages: online or offline (or
// stale), the program that runs and its step, a safety alarm waiting. Pure: the watcher gives the
// times; sorted by name.
#pragma once

#include "mqtt/Freshness.h"
#include "mqtt/MessageReader.h"

#include <QString>
#include <QTime>
#include <QVector>

// A broker could name any number of benches: beyond this many, new names are not listed.
constexpr int kMaxFleetBenches = 1000;

struct TFleetBench
{
    QString Name;
    TFreshness Freshness;
    TBenchStatus Status;      // the last online status (empty while offline)
    int64_t HeardAt = 0;      // monotonic ms of its last status
    QTime HeardTime;

    bool RunsProgram() const { return !Status.Program.isEmpty(); }
    bool Tripped() const { return !Status.Alarm.isEmpty(); }
};

class TFleetList
{
public:
    // A status of bench at nowMs; false when the list is full and bench is new.
    bool Apply(const QString &bench, const TStatusMessage &status, int64_t nowMs, QTime localTime);
    // Marks benches gone stale; the names of those whose freshness changed.
    QVector<QString> Age(int64_t nowMs);
    const QVector<TFleetBench> &Benches() const { return m_benches; }

private:
    QVector<TFleetBench> m_benches;
    QVector<TBenchFreshness> m_freshness;   // parallel to m_benches
};
