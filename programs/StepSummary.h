// The summary of one step of a bench program, fed one decoded line at a time: per channel the
// count, mean, minimum and maximum over the hold after its settle time, the mean electrical
// power, and the rpm response to the hold's change of set-point.
#pragma once

#include "acquisition/Channel.h"
#include "acquisition/Decoder.h"
#include "programs/BenchProgram.h"
#include "programs/ProgramOutcome.h"
#include "programs/RpmResponse.h"

#include <QVector>

#include <optional>



struct TStepResult
{
    int Step = 0;                // from 1
    TBenchStep Source;
    qint64 Start = 0;            // ms
    qint64 End = 0;              // ms: when it ended, or its latest line while it runs
    bool Finished = false;
    bool Summarised = false;     // a hold; a ramp leaves every figure below empty
    int Count = 0;               // lines in the summary window that carried any channel
    int Counts[kChannelCount] = {};
    std::optional<double> Mean[kChannelCount];
    std::optional<double> Min[kChannelCount];
    std::optional<double> Max[kChannelCount];
    std::optional<double> PowerMean;   // W, from V x A
    TRpmResponse Response;       // only for a hold that changed the set-point
    std::optional<TProgramOutcome> Ended;   // how the step ended; none while it runs
    // Drawn during the step, ramps too (see TProgramSummary); none without V and A (or A) readings.
    std::optional<double> EnergyWh;
    std::optional<double> ChargeMah;

    double DurationSeconds() const { return double(End - Start) / 1000.0; }
};

// A hold's summary window starts settle seconds after its start. Readings that are not finite
// numbers are left out. Power: every line in the window that carries V or A gives V x A with
// the other channel's latest value within the hold, once both have been seen in it.
class TStepSummary
{
public:
    // rpmBefore: the last rpm reading before the step started. setPointChanged: the step's
    // set-point differs from the one in force before it; only then is the rpm response given.
    TStepSummary(int number, const TBenchStep &step, qint64 start, std::optional<double> rpmBefore,
                 bool setPointChanged);

    // Lines come in time order, none before the start.
    void AddLine(qint64 time, const TLineReadings &line);
    // Ends the step, as outcome says; the rpm readings it kept for the response are given up.
    void Finish(qint64 time, TProgramOutcome outcome = TProgramOutcome::Done);

    // The figures so far. While a hold runs, its response is worked out from its readings at
    // every call (linear in their number); once finished it is kept.
    TStepResult Result() const;

private:
    bool isHold() const { return m_result.Source.Kind == TStepKind::Hold; }
    void addPower();
    TRpmResponse response() const;

    TStepResult m_result;
    double m_sum[kChannelCount] = {};
    double m_settleMs = 0;
    std::optional<double> m_latest[kChannelCount];   // within the hold, window or not
    double m_powerSum = 0;
    int m_powerCount = 0;
    std::optional<double> m_rpmBefore;
    bool m_setPointChanged = false;
    QVector<TRpmPoint> m_rpm;   // the hold's rpm readings, while it runs
};
