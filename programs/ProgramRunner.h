// Runs a bench program over time the caller supplies: a pure state machine that says which
// set-point bytes are due and when, so that a single-shot timer can drive it and tests can step
// it through any timing. The readings it is given end until-holds and feed hold-rpm steps.
#pragma once

#include "acquisition/Decoder.h"
#include "programs/BenchProgram.h"
#include "programs/RpmHold.h"

#include <QString>
#include <QVector>

#include <optional>

constexpr qint64 kWaveTickMs = 50;      // a sine or chirp is worked out 20 times a second
constexpr qint64 kControlTickMs = 100;  // a hold-rpm step adjusts its set-point 10 times a second
constexpr qint64 kRpmStaleMs = 1000;    // a hold-rpm step without an rpm reading this long ends the program

enum class TRunnerEventKind { StepStart, SetPoint, TimedOut, RpmLost, End };

struct TRunnerEvent
{
    TRunnerEventKind Kind = TRunnerEventKind::End;
    qint64 Time = 0;    // ms at which it came due; earlier than the advance when that was late
    int Step = 0;       // StepStart, TimedOut, RpmLost: the step's number, from 1
    int SetPoint = 0;   // StepStart: the step's set-point at its start; SetPoint: the byte to send
    QString Command;    // StepStart: the step as program text ("hold 20 30")

    bool operator==(const TRunnerEvent &o) const
    {
        return Kind == o.Kind && Time == o.Time && Step == o.Step && SetPoint == o.SetPoint && Command == o.Command;
    }
};

// Steps follow each other on the program's own time grid, counted from the start: an advance
// that comes late shortens the step it lands in rather than pushing every later step back. A
// hold that ends on its until condition moves the grid to the reading that ended it. Repeat
// blocks are unrolled; steps are numbered as they run.
//
// A hold sends its set-point at its start. A ramp from c to s sends c+-1, ..., s at even
// intervals, s at its end; a ramp, hold-rpm, sine, chirp or profile that starts with no
// set-point sent yet sends 1 first (a ramp goes on from there). A sine or chirp sends its value
// at its start and then whenever its whole value changes, worked out every kWaveTickMs; a
// profile sends each of its points at its time / SPEED. A hold-rpm step sends nothing at its
// start; every kControlTickMs its controller works from the latest rpm and the set-point goes
// out when it changes. With no rpm reading for kRpmStaleMs (counted from the step's start at
// the earliest) it returns RpmLost and the program ends: the caller drops to the minimum.
// A hold with until returns TimedOut when it ran its seconds without the condition met.
//
// When an advance comes late, every due step start, every hold's byte and the last value of
// every due ramp, wave or profile are returned in order; of values that came due together only
// the latest is returned, since each byte is an absolute throttle and stepping the engine
// through values already overtaken, in a burst, would serve nothing.
class TProgramRunner
{
public:
    // Starts the program at now (ms). currentSetPoint is the last set-point sent to the device
    // by anyone, or 0 (any value outside 1..99) when none has been sent. Returns what is due
    // at now. A program that CheckProgram refuses does not start: nothing is returned.
    QVector<TRunnerEvent> Start(const TBenchProgram &program, qint64 now, int currentSetPoint);
    // Returns, in order, what has come due up to now (ms); the end is the last event ever.
    QVector<TRunnerEvent> Advance(qint64 now);
    // A decoded line at now (ms): what came due up to now, then what the line ends.
    QVector<TRunnerEvent> Line(qint64 now, const TLineReadings &readings);
    // Ends the program at once: nothing more is ever returned.
    void Stop();

    bool IsRunning() const { return m_running; }
    // When Advance next has something to return (ms); -1 when not running.
    qint64 NextDue() const;
    // The step that runs, from 1; 0 when not running.
    int Step() const { return m_running ? m_index + 1 : 0; }
    // The steps as they run (repeat blocks unrolled).
    const QVector<TBenchStep> &Steps() const { return m_steps; }

private:
    const TBenchStep &step() const { return m_steps[m_index]; }
    qint64 dueTime(qint64 offsetUs) const;
    qint64 tickOffset(int k) const;   // from the step's start, of its k-th tick
    void beginStep(QVector<TRunnerEvent> &events);
    void sendTicks(qint64 intoStepUs, QVector<TRunnerEvent> &events);
    // Ends the running step at offsetUs from the program's start; the next begins there.
    void endStep(qint64 offsetUs, QVector<TRunnerEvent> &events);
    void untilLine(qint64 now, const TLineReadings &readings, QVector<TRunnerEvent> &events);

    TBenchProgram m_program;
    QVector<TBenchStep> m_steps;
    bool m_running = false;
    qint64 m_startMs = 0;          // the program's start: every step's time counts from here
    int m_index = 0;               // step that runs, from 0
    bool m_stepBegun = false;      // its start has been returned
    qint64 m_stepStartUs = 0;      // its start, from the program's start
    qint64 m_stepUs = 0;           // its length at most
    int m_current = 0;             // set-point last sent (0: none yet)
    int m_rampFrom = 0;
    int m_tickCount = 0;           // ticks of the step after its start: ramp values, wave and control ticks, profile points
    int m_tickSent = 0;            // of which worked out (or passed over)
    std::optional<TRpmHold> m_hold;
    qint64 m_controlUs = 0;        // the hold's last control tick, from the step's start
    std::optional<double> m_rpm;   // the latest rpm reading, and when (ms)
    qint64 m_rpmAt = 0;
    std::optional<qint64> m_metSince;   // until: since when (ms) the condition has held
};
