// A bench program in action, and the safety limits always: for the window and the headless
// recorder alike. The runner is driven by a single-shot timer on a clock the owner may replace;
// every decoded line feeds the step summaries and the safety check; the bytes to send, the step
// starts, the end and a trip go to the owner as signals. A trip sends the minimum set-point at
// once and stops a running program. No widgets.
#pragma once

#include "acquisition/Decoder.h"
#include "limits/LimitChecker.h"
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

    // Starts program; currentSetPoint is the last byte sent to the device (0: none yet). False
    // when a program runs already, the limits have tripped and are not acknowledged, or the core
    // refuses the program.
    bool Start(const TBenchProgram &program, int currentSetPoint);
    // Ends the program at once: nothing more is sent by it. why is told through Finished.
    void Stop(const QString &why);
    bool IsRunning() const { return m_runner.IsRunning(); }
    // The step that runs, from 1; 0 when none.
    int Step() const { return m_runner.Step(); }

    // The readings of every decoded line, received or simulated.
    void Line(const TLineReadings &readings);
    // Advances the runner to the clock's present (the timer calls it).
    void Tick();

    // The summaries of the program that runs or ran last, the running step's as it stands.
    QVector<TStepResult> Results() const;

    bool Tripped() const { return m_checker.IsTripped(); }
    // The user saw the alarm: readings are checked again from now on.
    void Acknowledge();

signals:
    // A byte for the device: a step of the program, or the minimum after a trip.
    void SendSetPoint(int setPoint);
    // A step started: its number (from 1), its text ("hold 40 30") and its set-point.
    void StepStarted(int step, const QString &command, int setPoint);
    // The program is over: "ended" when it ran to its end, else why it was stopped.
    void Finished(const QString &why);
    // A reading stayed beyond a limit for its hold time: the minimum has been sent.
    void LimitTripped(const TLimitTrip &trip);

private:
    void handle(const QVector<TRunnerEvent> &events);
    void schedule();
    void finish(const QString &why);

    TClock m_clock;
    TProgramRunner m_runner;
    std::optional<TProgramSummary> m_summary;
    TLimitChecker m_checker;
    QTimer m_timer;
    int m_run = 0;   // counts finished runs: a handler that ended the run ends handling too
};
