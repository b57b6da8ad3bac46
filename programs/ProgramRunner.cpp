// Bench programs run over injected time.
#include "programs/ProgramRunner.h"

#include "programs/Waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 kUsPerMs = 1000;
constexpr double kUsPerSecond = 1e6;
// Beyond any program's end (a day a step, kMaxRunSteps steps): keeps the product in range.
constexpr qint64 kFarMs = qint64(kMaxStepSeconds * 1000) * (kMaxRunSteps + 1);

// Step lengths in whole microseconds: sums stay exact over any number of steps, and a ramp's
// instants fall on the same microsecond however late the advance that returns them.
qint64 microsecondsOf(double seconds)
{
    return std::llround(seconds * kUsPerSecond);
}

} // namespace

QVector<TRunnerEvent> TProgramRunner::Start(const TBenchProgram &program, qint64 now, int currentSetPoint)
{
    // Cleared before the check, so a refused program leaves the runner stopped even when an
    // earlier program was running.
    m_running = false;
    if (!CheckProgram(program).isEmpty())
        return {};
    m_program = program;
    m_steps = ExpandProgram(program);
    m_running = true;
    m_startMs = now;
    m_index = 0;
    m_stepBegun = false;
    m_stepStartUs = 0;
    // Anything IsSetPoint refuses becomes kNoSetPoint, so a first ramp or hold-rpm step sends
    // kMinSetPoint before anything else.
    m_current = IsSetPoint(currentSetPoint) ? currentSetPoint : kNoSetPoint;
    m_rpm.reset();   // a reading of an earlier run is no measure of this one
    return Advance(now);
}

void TProgramRunner::Stop()
{
    m_running = false;
}

// Rounds up so that nothing comes due before its instant: offsets from 1001 to 2000 us all give
// m_startMs + 2.
qint64 TProgramRunner::dueTime(qint64 offsetUs) const
{
    // the first whole millisecond at or after the instant
    return m_startMs + (offsetUs + kUsPerMs - 1) / kUsPerMs;
}

qint64 TProgramRunner::tickOffset(int k) const
{
    const TBenchStep &s = step();
    switch (s.Kind) {
    case TStepKind::Ramp:
        // Integer division spreads the ticks over the step and puts the last one exactly at its
        // end: a 2 s ramp from 20 to 40 has 20 ticks, 100000 us apart.
        return m_stepUs * k / m_tickCount;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        return k * kWaveTickMs * kUsPerMs;
    case TStepKind::HoldRpm:
        return k * kControlTickMs * kUsPerMs;
    case TStepKind::Profile:
        // A point's own time divided by SPEED: 3000000 us at speed 2 comes due 1500000 us into the
        // step.
        return std::llround(double(s.Profile[k].Us) / s.Speed);
    default:
        return 0;
    }
}

void TProgramRunner::beginStep(QVector<TRunnerEvent> &events)
{
    const TBenchStep &s = step();
    m_stepUs = microsecondsOf(s.Seconds);
    m_stepBegun = true;
    m_tickCount = 0;
    m_tickSent = 0;
    m_metSince.reset();
    m_hold.reset();
    m_controlUs = 0;
    const qint64 at = dueTime(m_stepStartUs);

    // what the step sends at its start, if anything
    std::optional<int> first;
    // Hold, sine, chirp and profile send their set-point at once. Ramp and hold-rpm send
    // kMinSetPoint only when nothing has been sent, and otherwise go on from the last byte.
    switch (s.Kind) {
    case TStepKind::Hold:
    case TStepKind::Sine:
    case TStepKind::Chirp:
    case TStepKind::Profile:
        first = s.SetPoint;
        break;
    default:
        if (m_current == kNoSetPoint)
            first = kMinSetPoint;
        break;
    }
    // A hold-rpm step has no set-point of its own, so its start shows the one it begins from.
    const int shown = s.Kind == TStepKind::HoldRpm ? first.value_or(m_current) : s.SetPoint;
    events.append({TRunnerEventKind::StepStart, at, m_index + 1, shown, StepText(s)});
    if (first) {
        m_current = *first;
        events.append({TRunnerEventKind::SetPoint, at, 0, m_current, {}});
    }

    switch (s.Kind) {
    case TStepKind::Ramp:
        m_rampFrom = m_current;
        // One tick per whole set-point between the two: a ramp to the value already sent has no
        // ticks and sends nothing.
        m_tickCount = std::abs(s.SetPoint - m_rampFrom);
        break;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        // Ticks fall strictly before the step's end: a 2 s wave has (2000000 - 1) / 50000 = 39
        // ticks, at 50 to 1950 ms.
        m_tickCount = int((m_stepUs - 1) / (kWaveTickMs * kUsPerMs));
        break;
    case TStepKind::HoldRpm:
        m_tickCount = int((m_stepUs - 1) / (kControlTickMs * kUsPerMs));
        m_hold.emplace(s.Rpm, m_program.Kp, m_program.Ki, m_program.MaxSetPoint, m_current);
        break;
    case TStepKind::Profile:
        m_tickCount = int(s.Profile.size()) - 1;
        break;
    default:
        break;
    }
}

void TProgramRunner::sendTicks(qint64 intoStepUs, QVector<TRunnerEvent> &events)
{
    // Finds the latest tick due by now. Only its value is worked out and sent, at its own due
    // time, and the ticks passed over are counted as sent.
    int due = m_tickSent;
    while (due < m_tickCount && tickOffset(due + 1) <= intoStepUs)
        ++due;
    if (due == m_tickSent)
        return;
    m_tickSent = due;
    const TBenchStep &s = step();
    const qint64 atUs = tickOffset(due);
    const qint64 at = dueTime(m_stepStartUs + atUs);
    int value = m_current;
    switch (s.Kind) {
    case TStepKind::Ramp:
        value = m_rampFrom + (s.SetPoint > m_rampFrom ? due : -due);
        break;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        value = WaveSetPoint(s, double(atUs) / kUsPerSecond);
        break;
    case TStepKind::Profile:
        value = s.Profile[due].SetPoint;
        break;
    case TStepKind::HoldRpm: {
        const qint64 stepStart = dueTime(m_stepStartUs);
        const qint64 heard = m_rpm ? std::max(m_rpmAt, stepStart) : stepStart;
        // The last reading counts from the step's start at the earliest: with no reading, a
        // hold-rpm step of more than 1 s starting at 10000 ms gives RpmLost at its tick at 11000
        // ms.
        if (at - heard >= kRpmStaleMs) {
            m_running = false;
            events.append({TRunnerEventKind::RpmLost, at, m_index + 1, 0, {}});
            return;
        }
        // While no reading has come yet and it is not stale, the tick is used up without a byte.
        if (!m_rpm)
            return;
        // The interval runs since the last control tick, or from the step's start for the first
        // one, so a late advance gives one update over all the ticks passed.
        value = m_hold->Update(*m_rpm, double(atUs - m_controlUs) / kUsPerSecond);
        m_controlUs = atUs;
        break;
    }
    default:
        return;
    }
    if (value == m_current)
        return;
    m_current = value;
    events.append({TRunnerEventKind::SetPoint, at, 0, m_current, {}});
}

void TProgramRunner::endStep(qint64 offsetUs, QVector<TRunnerEvent> &events)
{
    m_stepStartUs = offsetUs;
    m_stepBegun = false;
    // Past the last step the runner stops, so step() is never read at an index equal to the size.
    if (++m_index == m_steps.size()) {
        m_running = false;
        events.append({TRunnerEventKind::End, dueTime(m_stepStartUs), 0, 0, {}});
    }
}

QVector<TRunnerEvent> TProgramRunner::Advance(qint64 now)
{
    QVector<TRunnerEvent> events;
    if (!m_running || now < m_startMs)
        return events;
    const qint64 elapsedUs = std::min(now - m_startMs, kFarMs) * kUsPerMs;

    // A late advance may pass through several steps here, each ending exactly m_stepUs after it
    // began.
    while (m_running) {
        if (!m_stepBegun)
            beginStep(events);
        const qint64 intoStepUs = elapsedUs - m_stepStartUs;
        sendTicks(intoStepUs, events);
        if (!m_running || intoStepUs < m_stepUs)
            break;
        if (step().Until)
            events.append({TRunnerEventKind::TimedOut, dueTime(m_stepStartUs + m_stepUs), m_index + 1, 0, {}});
        endStep(m_stepStartUs + m_stepUs, events);
    }
    return events;
}

void TProgramRunner::untilLine(qint64 now, const TLineReadings &readings, QVector<TRunnerEvent> &events)
{
    if (!m_running || !m_stepBegun || !step().Until)
        return;
    const TUntil &until = *step().Until;
    const int ch = until.Channel;
    if (!readings.Present[ch] || !std::isfinite(readings.Value[ch]))
        return;
    // A reading that misses the condition restarts the wait; a missing or non-finite reading
    // leaves the wait as it is.
    if (!until.Holds(readings.Value[ch])) {
        m_metSince.reset();
        return;
    }
    if (!m_metSince)
        m_metSince = now;
    // The condition has to hold for the step's settle time: with 2 s, met at 5000 ms and at every
    // reading up to 7000 ms, the hold ends at 7000 ms.
    if (double(now - *m_metSince) < step().SettleSeconds * 1000.0)
        return;
    // The step ends at this reading, which moves the grid, and the next step starts at now.
    endStep((now - m_startMs) * kUsPerMs, events);
    events += Advance(now);
}

QVector<TRunnerEvent> TProgramRunner::Line(qint64 now, const TLineReadings &readings)
{
    // Advancing first means ticks due before this line work from the earlier rpm reading, and the
    // until test is made against the step in force now.
    QVector<TRunnerEvent> events = Advance(now);
    if (readings.Present[chR] && std::isfinite(readings.Value[chR])) {
        m_rpm = readings.Value[chR];
        m_rpmAt = now;
    }
    if (now >= m_startMs)
        untilLine(now, readings, events);
    return events;
}

qint64 TProgramRunner::NextDue() const
{
    if (!m_running)
        return -1;
    if (!m_stepBegun)
        return dueTime(m_stepStartUs);
    // The next tick if any is left, otherwise the step's end.
    if (m_tickSent < m_tickCount)
        return dueTime(m_stepStartUs + tickOffset(m_tickSent + 1));
    return dueTime(m_stepStartUs + m_stepUs);
}
