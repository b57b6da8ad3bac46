// Runs a bench program over time the caller supplies: a pure state machine that says which
// set-point bytes are due and when, so that a single-shot timer can drive it and tests can step
// it through any timing.
#pragma once

#include "programs/BenchProgram.h"

#include <QString>
#include <QVector>

enum class TRunnerEventKind { StepStart, SetPoint, End };

struct TRunnerEvent
{
    TRunnerEventKind Kind = TRunnerEventKind::End;
    qint64 Time = 0;    // ms at which it came due; earlier than the advance when that was late
    int Step = 0;       // StepStart: the step's number, from 1
    int SetPoint = 0;   // StepStart: the step's set-point; SetPoint: the byte to send
    QString Command;    // StepStart: the step as program text ("hold 20 30")

    bool operator==(const TRunnerEvent &o) const
    {
        return Kind == o.Kind && Time == o.Time && Step == o.Step && SetPoint == o.SetPoint && Command == o.Command;
    }
};

// Steps follow each other on the program's own time grid, counted from the start: an advance
// that comes late shortens the step it lands in rather than pushing every later step back.
// A hold sends its set-point at its start. A ramp from c to s sends c+-1, ..., s at even
// intervals, s at its end; a ramp that starts with no set-point sent yet sends 1 at its start
// and goes on from there.
//
// When an advance comes late, every due step start, every hold's byte and the last value of
// every due ramp are returned in order; of a ramp's values that came due together only the
// latest is returned, since each byte is an absolute throttle and stepping the engine through
// values already overtaken, in a burst, would serve nothing.
class TProgramRunner
{
public:
    // Starts the program at now (ms). currentSetPoint is the last set-point sent to the device
    // by anyone, or 0 (any value outside 1..99) when none has been sent. Returns what is due
    // at now. A program that CheckProgram refuses does not start: nothing is returned.
    QVector<TRunnerEvent> Start(const TBenchProgram &program, qint64 now, int currentSetPoint);
    // Returns, in order, what has come due up to now (ms); the end is the last event ever.
    QVector<TRunnerEvent> Advance(qint64 now);
    // Ends the program at once: nothing more is ever returned.
    void Stop();

    bool IsRunning() const { return m_running; }
    // When Advance next has something to return (ms); -1 when not running.
    qint64 NextDue() const;
    // The step that runs, from 1; 0 when not running.
    int Step() const { return m_running ? m_index + 1 : 0; }

private:
    qint64 dueTime(qint64 offsetUs) const;
    qint64 rampOffset(int k) const;   // from the step's start, of the ramp's k-th value
    void beginStep(QVector<TRunnerEvent> &events);

    TBenchProgram m_program;
    bool m_running = false;
    qint64 m_startMs = 0;          // the program's start: every step's time counts from here
    qint64 m_totalUs = 0;          // the program's length
    int m_index = 0;               // step that runs, from 0
    bool m_stepBegun = false;      // its start has been returned
    qint64 m_stepStartUs = 0;      // its start, from the program's start
    qint64 m_stepUs = 0;           // its length
    int m_current = 0;             // set-point last sent (0: none yet)
    int m_rampFrom = 0;
    int m_rampCount = 0;           // values a ramp sends after its start
    int m_rampSent = 0;            // of which returned (or passed over)
};
