// One run under review, built from its file's chunks in order: what the header line shows (start,
// duration, configuration, how it ended, what could not be read), its events, and statistics of
// any time span. Its points go to a sink (the chart's traces), which keeps them; the figures of a
// span read back the few points they need from there.
#pragma once

#include "acquisition/Channel.h"
#include "review/BlockStats.h"
#include "review/ParsedChunk.h"
#include "review/PointSource.h"
#include "review/PowerStats.h"
#include "review/TraceIntegral.h"
#include "review/ReviewFormat.h"

#include <QList>
#include <QString>
#include <QVector>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

// The traces of a run: the four channels' readings by TChannel, then the set-point, stepped.
constexpr int kSetpointTrace = kChannelCount;
constexpr int kTraceCount = kChannelCount + 1;

class TTraceSink
{
public:
    virtual ~TTraceSink() = default;
    // Appends points to a trace (TChannel, or kSetpointTrace) after those given before. X never
    // decreases within a trace; a break never comes first nor right after another. The sink
    // keeps every point: the statistics count on the same indices.
    virtual void Append(int trace, const TRunPoint *points, qsizetype count) = 0;
};

struct TRunEvent
{
    double X = 0;                 // run time
    TRecordEvent Event = TRecordEvent::None;
    int32_t Setpoint = 0;         // the set-point column's value, kNoSetPoint when empty
    QString Detail;               // the line field: the configuration, the step, the trip...
    // device-lost: when the device was back; simulation-on: when it went off. NaN otherwise;
    // the run's last time when the file ends first.
    double Until = std::numeric_limits<double>::quiet_NaN();
};

struct TNamedFault
{
    qint64 Line;   // of the file, the header being line 1
    TRowFault Fault;
};

struct TRunFacts
{
    QString Path;
    TReviewKind Kind = TReviewKind::Recording;
    bool HasRows = false;
    TRowTime Origin;              // the wall-clock instant of run time 0, and its zone's offset
    double FirstX = 0;            // run time of the first and last rows
    double LastX = 0;
    bool HasStart = false;        // a start row
    QString Configuration;        // its detail
    bool Stopped = false;         // a stop row
    QString StopDetail;
    bool Torn = false;            // the last row was cut short and left out
    qint64 TrailingZeroBytes = 0; // NUL bytes at the end, left out
    qint64 Rows = 0;              // rows read, events included
    qint64 Lines = 0;             // rows of readings
    qint64 Readings = 0;
    qint64 Faults = 0;            // rows that could not be read
    QList<TNamedFault> NamedFaults;   // the first few
    QString ProgramFile;          // a bench program's "program FILE" row
    double Step1X = std::numeric_limits<double>::quiet_NaN();   // when step 1 of a program began
    QString ReadError;            // reading stopped on an error of the file system

    // The chart time (days since 1899-12-30 in local time) of run time 0.
    double OriginChartDays() const;
    double DurationSeconds() const { return (LastX - FirstX) * 86400.0; }
};

struct TSpanFigures
{
    TFigures Channel[kChannelCount];
    TFigures Power;
    // Drawn over the span: trapezoids between its consecutive lines, none across a device gap;
    // none without power (or A) readings in the span.
    std::optional<double> EnergyWh;
    std::optional<double> ChargeMah;
    // The span as far as it covers the run's rows; Seconds is 0 when it misses them.
    double From = 0;
    double To = 0;
    double Seconds = 0;
};

class TReviewRun
{
public:
    // savedDataOrigin: for saved data, the file's first row, run time 0 of its chunks (the
    // loader's SavedDataOrigin); a recording's origin is its start row.
    TReviewRun(const QString &path, TReviewKind kind, const TRowTime &savedDataOrigin = TRowTime());

    // The next chunk in file order: its points go to sink and into the statistics. The chunk's
    // point arrays are used up (put in order in place).
    void Take(TParsedChunk &chunk, TTraceSink &sink);
    // The file has been read: the set-point trace reaches the last row; a gap or a simulation
    // still open ends there.
    void Finish(qint64 trailingZeroBytes, TTraceSink &sink);

    const TRunFacts &Facts() const { return m_facts; }
    const QVector<TRunEvent> &Events() const { return m_events; }

    // Figures of the readings and the power between run times from and to (inclusive); traces
    // are the sink's traces of the four channels.
    TSpanFigures Figures(double from, double to, const TPointSource *const (&traces)[kChannelCount]) const;

    // The statistics' own memory (the points are the sink's).
    size_t MemoryBytes() const;

private:
    void settleOrigin(const TParsedChunk &chunk);
    void takeEvent(const TChunkEvent &event);
    void takeSetpoints(const TParsedChunk &chunk, TTraceSink &sink);
    // Puts a chunk's points of a channel in order where they are: breaks the sink would not
    // keep left out, times never going back; they go into the statistics. Returns how many
    // remain.
    qsizetype order(int channel, std::vector<TRunPoint> &points);
    void takePower(const TParsedChunk &chunk, qsizetype vBase, qsizetype aBase);
    void pushSetpoint(TTraceSink &sink, double x, double y);

    TRunFacts m_facts;
    QVector<TRunEvent> m_events;
    TBlockStats m_stats[kChannelCount];
    TPowerStats m_power;
    TTraceIntegral m_charge;         // of the A trace
    bool m_gapPending = false;       // a device-lost row since the last line of power
    qint64 m_lineBase = 0;           // lines of the chunks taken
    bool m_originSet = false;
    double m_lastX[kTraceCount];
    qsizetype m_size[kTraceCount] = {};
    bool m_lastIsBreak[kTraceCount] = {};
    std::optional<double> m_latestV;
    std::optional<double> m_latestA;
    int32_t m_setpoint = kNoSetPoint;
    int m_openGap = -1;              // event index of a device-lost not yet back
    int m_openSimulation = -1;
};
