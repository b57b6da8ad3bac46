// The summaries of every step of one run of a bench program: the window shows them live and
// the steps file is written from them when the program ends or is stopped.
#pragma once

#include "acquisition/EnergyMeter.h"
#include "programs/StepSummary.h"

#include <QVector>

#include <optional>

// Fed the same step starts the runner returns and every decoded line, also the lines before
// the program starts (the last rpm before a step is where its response is measured from).
// Energy and charge run on through the whole program, from its first line, and each step gets
// what they grew by while it ran: a trapezoid that a step's start cuts counts in the step that
// starts, so the steps add up to the program's whole.
class TProgramSummary
{
public:
    // The steps are numbered as they run (repeat blocks unrolled).
    // startSetPoint: as given to the runner's Start (0 when none had been sent). The rpm
    // response is worked out for a hold whose set-point differs from the one before it; the
    // first step's, when none had been sent, is not known to differ.
    // rpmBefore: the last rpm reading before the program started, when one was seen.
    TProgramSummary(const TBenchProgram &program, int startSetPoint, std::optional<double> rpmBefore = std::nullopt);

    // Step number from 1; time: when its start was returned (its set-point went out). Ends the
    // step before. Starts out of order are ignored.
    void StartStep(int step, qint64 time);
    void AddLine(qint64 time, const TLineReadings &line);
    // A set-point the program sent (after the start of the step it belongs to).
    void SetPoint(qint64 time, int setPoint);
    // The step (from 1), a hold with until, ran its seconds without the condition met.
    void TimedOut(int step);
    // The program ended or was stopped: ends the running step as outcome says (the steps before
    // it ran their time); later starts are ignored.
    void Finish(qint64 time, TProgramOutcome outcome);

    // One result per step started so far, in order; the running step's as it stands.
    QVector<TStepResult> Results() const;

private:
    // The energy and charge drawn since the running step started, into result.
    void addDrawn(TStepResult &result) const;

    QVector<TBenchStep> m_steps;   // as they run
    int m_setPoint = 0;            // in force: the last sent, 0 for none
    TEnergyMeter m_energy;
    std::optional<double> m_whAtStart;     // of the running step
    std::optional<double> m_mahAtStart;
    QVector<bool> m_changes;               // per step: its set-point differs from the one before
    QVector<TStepResult> m_finished;
    std::optional<TStepSummary> m_running;
    std::optional<double> m_lastRpm;
    bool m_ended = false;
};
