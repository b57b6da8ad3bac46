// Bench programs run over injected time.
#include "programs/ProgramRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 kUsPerMs = 1000;
constexpr double kUsPerSecond = 1e6;

// Step lengths in whole microseconds: sums stay exact over any number of steps, and a ramp's
// instants fall on the same microsecond however late the advance that returns them.
qint64 microsecondsOf(double seconds)
{
    return std::llround(seconds * kUsPerSecond);
}

} // namespace

QVector<TRunnerEvent> TProgramRunner::Start(const TBenchProgram &program, qint64 now, int currentSetPoint)
{
    m_running = false;
    if (!CheckProgram(program).isEmpty())
        return {};
    m_program = program;
    m_running = true;
    m_startMs = now;
    m_totalUs = 0;
    for (const TBenchStep &step : m_program.Steps)
        m_totalUs += microsecondsOf(step.Seconds);
    m_index = 0;
    m_stepBegun = false;
    m_stepStartUs = 0;
    m_current = IsSetPoint(currentSetPoint) ? currentSetPoint : kNoSetPoint;
    return Advance(now);
}

void TProgramRunner::Stop()
{
    m_running = false;
}

qint64 TProgramRunner::dueTime(qint64 offsetUs) const
{
    // the first whole millisecond at or after the instant
    return m_startMs + (offsetUs + kUsPerMs - 1) / kUsPerMs;
}

qint64 TProgramRunner::rampOffset(int k) const
{
    return m_stepUs * k / m_rampCount;
}

void TProgramRunner::beginStep(QVector<TRunnerEvent> &events)
{
    const TBenchStep &step = m_program.Steps[m_index];
    m_stepUs = microsecondsOf(step.Seconds);
    m_stepBegun = true;
    const qint64 at = dueTime(m_stepStartUs);
    events.append({TRunnerEventKind::StepStart, at, m_index + 1, step.SetPoint, StepText(step)});
    m_rampCount = 0;
    m_rampSent = 0;
    if (step.Kind == TStepKind::Hold) {
        m_current = step.SetPoint;
        events.append({TRunnerEventKind::SetPoint, at, 0, m_current, {}});
        return;
    }
    if (m_current == kNoSetPoint) {
        m_current = kMinSetPoint;
        events.append({TRunnerEventKind::SetPoint, at, 0, m_current, {}});
    }
    m_rampFrom = m_current;
    m_rampCount = std::abs(step.SetPoint - m_rampFrom);
}

QVector<TRunnerEvent> TProgramRunner::Advance(qint64 now)
{
    QVector<TRunnerEvent> events;
    if (!m_running || now < m_startMs)
        return events;
    // beyond the end every instant is due; the bound keeps the product in range
    const qint64 elapsedUs = std::min(now - m_startMs, m_totalUs / kUsPerMs + 1) * kUsPerMs;

    while (m_running) {
        if (!m_stepBegun)
            beginStep(events);
        const qint64 intoStepUs = elapsedUs - m_stepStartUs;

        int due = m_rampSent;
        while (due < m_rampCount && rampOffset(due + 1) <= intoStepUs)
            ++due;
        if (due > m_rampSent) {
            const int direction = m_program.Steps[m_index].SetPoint > m_rampFrom ? 1 : -1;
            m_current = m_rampFrom + direction * due;
            m_rampSent = due;
            events.append({TRunnerEventKind::SetPoint, dueTime(m_stepStartUs + rampOffset(due)), 0, m_current, {}});
        }

        if (intoStepUs < m_stepUs)
            break;
        m_stepStartUs += m_stepUs;
        m_stepBegun = false;
        if (++m_index == m_program.Steps.size()) {
            m_running = false;
            events.append({TRunnerEventKind::End, dueTime(m_stepStartUs), 0, 0, {}});
        }
    }
    return events;
}

qint64 TProgramRunner::NextDue() const
{
    if (!m_running)
        return -1;
    if (!m_stepBegun)
        return dueTime(m_stepStartUs);
    if (m_rampSent < m_rampCount)
        return dueTime(m_stepStartUs + rampOffset(m_rampSent + 1));
    return dueTime(m_stepStartUs + m_stepUs);
}
