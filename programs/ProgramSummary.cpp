// Step summaries over one run of a program.
#include "programs/ProgramSummary.h"

#include <cmath>

TProgramSummary::TProgramSummary(const TBenchProgram &program, int startSetPoint, std::optional<double> rpmBefore)
    : m_steps(ExpandProgram(program)), m_lastRpm(rpmBefore)
{
    // A startSetPoint that is not a valid set-point counts as none sent.
    int before = IsSetPoint(startSetPoint) ? startSetPoint : kNoSetPoint;
    m_setPoint = before;
    // Example: start 40 with steps at 40, 60, 60 gives false, true, false. With start 0 the first
    // is false whatever its set-point.
    for (const TBenchStep &step : m_steps) {
        // a set-point none was sent before may be the one the engine runs at already: its
        // "response" would be noise
        m_changes.append(before != kNoSetPoint && step.SetPoint != before);
        before = step.SetPoint;   // a ramp ends at its set-point
    }
}

void TProgramSummary::StartStep(int step, qint64 time)
{
    const int started = m_finished.size() + (m_running ? 1 : 0);
    // Only the next number is accepted. With steps 1 and 2 finished and 3 running, only 4 starts.
    if (m_ended || step != started + 1 || step > m_steps.size())
        return;
    if (m_running) {
        // The previous step ends at the new one's start and takes its energy before the start
        // marks move below.
        m_running->Finish(time);
        TStepResult result = m_running->Result();
        addDrawn(result);
        m_finished.append(result);
    }
    m_running.emplace(step, m_steps[step - 1], time, m_lastRpm, m_changes[step - 1], m_setPoint);
    m_whAtStart = m_energy.EnergyWh();
    m_mahAtStart = m_energy.ChargeMah();
}

void TProgramSummary::addDrawn(TStepResult &result) const
{
    const std::optional<double> wh = m_energy.EnergyWh();
    const std::optional<double> mah = m_energy.ChargeMah();
    if (wh)
        result.EnergyWh = *wh - m_whAtStart.value_or(0);
    if (mah)
        result.ChargeMah = *mah - m_mahAtStart.value_or(0);
}

void TProgramSummary::SetPoint(qint64 time, int setPoint)
{
    m_setPoint = setPoint;
    if (m_running)
        m_running->SetPoint(time, setPoint);
}

void TProgramSummary::TimedOut(int step)
{
    if (m_running && m_running->Result().Step == step)
        m_running->MarkTimedOut();
}

void TProgramSummary::AddLine(qint64 time, const TLineReadings &line)
{
    m_energy.AddLine(time, line);
    if (m_running)
        m_running->AddLine(time, line);
    // Rpm is kept from every line, before a step or after the end as well, as the next step's
    // level before.
    if (line.Present[chR] && std::isfinite(line.Value[chR]))
        m_lastRpm = line.Value[chR];
}

void TProgramSummary::Finish(qint64 time, TProgramOutcome outcome)
{
    // Set even with no running step, so any later StartStep is ignored.
    m_ended = true;
    if (!m_running)
        return;
    m_running->Finish(time, outcome);
    TStepResult result = m_running->Result();
    addDrawn(result);
    m_finished.append(result);
    m_running.reset();
}

QVector<TStepResult> TProgramSummary::Results() const
{
    QVector<TStepResult> results = m_finished;
    if (m_running) {
        TStepResult result = m_running->Result();
        // The running step's energy and charge so far are added to its live result.
        addDrawn(result);
        results.append(result);
    }
    return results;
}
