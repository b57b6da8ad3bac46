// A bench program in action, and the safety limits always: for the window and the headless
// recorder alike. The runner is driven by a single-shot timer on a clock the owner may replace;
// every decoded line feeds the step summaries, the safety check and the runner (until-holds,
// hold-rpm); the bytes to send, the step
// starts, the end and a trip go to the owner as signals. A trip sends the minimum set-point at
// once and stops a running program; a program that ends or is stopped sends its final
// set-point before anything else is told. No widgets.
#pragma once

#include "acquisition/Decoder.h"
#include "limits/LimitChecker.h"
#include "programs/ProgramOutcome.h"
#include "programs/ProgramRunner.h"
#include "programs/ProgramSummary.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// A step start as a line for people and recordings: "step 2: hold 40 30, set-point 40".
QString StepEventText(int step, const QString &command, int setPoint);

class TProgramSession : public QObject
{
    Q_OBJECT

public:
    using TClock = std::function<qint64()>;   // milliseconds, never going back

    explicit TProgramSession(QObject *parent = nullptr);

    // The monotonic clock by default; tests give their own and call Tick themselves.
    void SetClock(TClock clock);
    qint64 Now() const { return m_clock(); }

    // The limits in force (none by default). Readings are checked whether a program runs or not.
    void SetLimits(const TSafetyLimits &limits);
    // The limits are no longer in force (why: for the user): a running program can no longer
    // be guarded, so it ends as a trip does, at the minimum.
    void LimitsLost(const QString &why);

    // Starts program; currentSetPoint is the last byte sent to the device (0: none yet). False
    // when a program runs already, the limits have tripped and are not acknowledged, or the core
    // refuses the program.
    bool Start(const TBenchProgram &program, int currentSetPoint);
    // Ends the program at once; its final set-point goes out when outcome calls for it (see
    // SendsFinalSetPoint), then nothing more is sent by it. outcome and why are told through
    // Finished.
    void Stop(TProgramOutcome outcome, const QString &why);
    bool IsRunning() const { return m_runner.IsRunning(); }
    // The step that runs, from 1; 0 when none.
    int Step() const { return m_runner.Step(); }

    // The readings of every decoded line, received or simulated.
    void Line(const TLineReadings &readings);
    // Advances the runner to the clock's present and checks that every limited channel still
    // speaks (the timer calls it).
    void Tick();

    // The summaries of the program that runs or ran last, the running step's as it stands.
    QVector<TStepResult> Results() const;

    bool Tripped() const { return m_checker.IsTripped(); }
    // The user saw the alarm: readings are checked again from now on.
    void Acknowledge();

signals:
    // A byte for the device: a step of the program or its final set-point (Program), or the
    // minimum after a trip (Trip).
    void SendSetPoint(int setPoint, TSetPointSource source);
    // A step started: its number (from 1), its text ("hold 40 30") and its set-point.
    void StepStarted(int step, const QString &command, int setPoint);
    // The program is over: how, and in words for people ("ran to its end", "stopped by the
    // user", ...).
    void Finished(TProgramOutcome outcome, const QString &why);
    // A reading stayed beyond a limit for its hold time, or a limit could not be checked: the
    // minimum has been sent.
    void LimitTripped(const TLimitTrip &trip);

private:
    void handle(const QVector<TRunnerEvent> &events);
    void schedule();
    void finish(TProgramOutcome outcome, const QString &why);
    void trip(const TLimitTrip &trip, TProgramOutcome outcome);
    void tripUnchecked(const TLimitTrip &unchecked);
    void rpmLost(const TRunnerEvent &lost);
    // A limited channel silent for its stale time while a program runs: its trip, if any.
    std::optional<TLimitTrip> staleChannel(qint64 now) const;
    // When the first limited channel goes stale if nothing comes; -1 when none can.
    qint64 staleDue() const;

    TClock m_clock;
    TProgramRunner m_runner;
    std::optional<TProgramSummary> m_summary;
    TLimitChecker m_checker;
    QTimer m_timer;
    int m_finalSetPoint = kMinSetPoint;   // of the program that runs
    qint64 m_heard[kChannelCount] = {};   // the last reading of each channel, or the program's start
    std::optional<double> m_lastRpm;      // whether a program runs or not: where a first step's response starts
    int m_run = 0;   // counts finished runs: a handler that ended the run ends handling too
};
