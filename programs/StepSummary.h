// The summary of one step of a bench program, fed one decoded line at a time: per channel the
// count, mean, minimum and maximum over the step after its settle time, the mean electrical
// power, the rpm response to a hold's change of set-point, what a hold-rpm step's speed cost
// and how near it held, and how the rpm followed a sine or chirp.
#pragma once

#include "acquisition/Channel.h"
#include "acquisition/Decoder.h"
#include "programs/BenchProgram.h"
#include "programs/FrequencyResponse.h"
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
    bool Summarised = false;     // any step but a ramp; a ramp leaves every figure below empty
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
    bool TimedOut = false;       // a hold with until ran its seconds without the condition met

    // hold-rpm, after the settle time: the set-point in force at each line (its mean and
    // standard deviation), and the rpm's error from the target (its mean, signed, and the 99th
    // percentile of its size)
    std::optional<double> SetPointMean;
    std::optional<double> SetPointSpread;
    std::optional<double> RpmErrorMean;
    std::optional<double> RpmErrorP99;
    // sine: one point; chirp: one per band of its sweep that gave a figure
    QVector<TFrequencyPoint> Frequency;

    double DurationSeconds() const { return double(End - Start) / 1000.0; }
};

// How the step ended, as the steps file's ended column says it: OutcomeWord, or "timeout" for a
// hold whose until was not met in its seconds; "" while it runs.
QString StepEndedWord(const TStepResult &step);
// The step's set-point as the steps file shows it: "" for a hold-rpm, which has none of its own.
QString StepSetPointText(const TStepResult &step);

// A hold's summary window starts settle seconds after its start. Readings that are not finite
// numbers are left out. Power: every line in the window that carries V or A gives V x A with
// the other channel's latest value within the hold, once both have been seen in it.
class TStepSummary
{
public:
    // rpmBefore: the last rpm reading before the step started. setPointChanged: the step's
    // set-point differs from the one in force before it; only then is the rpm response given.
    // setPointBefore: the set-point in force at the start (0: none).
    TStepSummary(int number, const TBenchStep &step, qint64 start, std::optional<double> rpmBefore,
                 bool setPointChanged, int setPointBefore = 0);

    // Lines come in time order, none before the start.
    void AddLine(qint64 time, const TLineReadings &line);
    // A set-point the step sent.
    void SetPoint(qint64 time, int setPoint);
    // A hold with until ran its seconds without the condition met.
    void MarkTimedOut() { m_result.TimedOut = true; }
    // Ends the step, as outcome says; the rpm readings it kept for the response are given up.
    void Finish(qint64 time, TProgramOutcome outcome = TProgramOutcome::Done);

    // The figures so far. While a hold runs, its response is worked out from its readings at
    // every call (linear in their number); once finished it is kept.
    TStepResult Result() const;

private:
    bool isHold() const { return m_result.Source.Kind == TStepKind::Hold; }
    TStepKind kind() const { return m_result.Source.Kind; }
    void addPower();
    void addControl(qint64 time, const TLineReadings &usable);
    TRpmResponse response() const;
    // The figures worked out from the kept readings: the response, the rpm error's percentile
    // and the wave's fit.
    void workOut(TStepResult &result) const;

    TStepResult m_result;
    double m_sum[kChannelCount] = {};
    double m_settleMs = 0;
    std::optional<double> m_latest[kChannelCount];   // within the hold, window or not
    double m_powerSum = 0;
    int m_powerCount = 0;
    std::optional<double> m_rpmBefore;
    bool m_setPointChanged = false;
    QVector<TRpmPoint> m_rpm;   // the hold's rpm readings, while it runs
    int m_setPoint = 0;         // in force
    double m_setPointSum = 0;
    double m_setPointSquares = 0;
    double m_errorSum = 0;
    int m_samples = 0;          // hold-rpm: lines in the window with an rpm
    QVector<double> m_errors;   // hold-rpm: the size of each rpm error in the window, while it runs
    QVector<TWaveSample> m_wave;   // sine, chirp: every rpm reading, while it runs
};
