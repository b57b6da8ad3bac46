// One step's summary.
#include "programs/StepSummary.h"

#include "acquisition/Decoder.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMsPerSecond = 1000.0;
} // namespace

TStepSummary::TStepSummary(int number, const TBenchStep &step, qint64 start, std::optional<double> rpmBefore,
                           bool setPointChanged)
    : m_settleMs(step.SettleSeconds * kMsPerSecond)
    , m_rpmBefore(rpmBefore)
    , m_setPointChanged(setPointChanged)
{
    m_result.Step = number;
    m_result.Source = step;
    m_result.Start = start;
    m_result.End = start;
    m_result.Summarised = isHold();
}

void TStepSummary::AddLine(qint64 time, const TLineReadings &line)
{
    if (m_result.Finished)
        return;
    m_result.End = std::max(m_result.End, time);
    if (!isHold())
        return;

    TLineReadings usable = line;
    for (int ch = 0; ch < kChannelCount; ++ch)
        usable.Present[ch] = usable.Present[ch] && std::isfinite(usable.Value[ch]);

    if (usable.Present[chR] && m_setPointChanged)
        m_rpm.append({time, usable.Value[chR]});
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (usable.Present[ch])
            m_latest[ch] = usable.Value[ch];
    }

    if (double(time - m_result.Start) < m_settleMs)
        return;
    bool any = false;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!usable.Present[ch])
            continue;
        any = true;
        const double v = usable.Value[ch];
        m_sum[ch] += v;
        ++m_result.Counts[ch];
        m_result.Mean[ch] = m_sum[ch] / m_result.Counts[ch];
        m_result.Min[ch] = m_result.Min[ch] ? std::min(*m_result.Min[ch], v) : v;
        m_result.Max[ch] = m_result.Max[ch] ? std::max(*m_result.Max[ch], v) : v;
    }
    if (any)
        ++m_result.Count;
    if (usable.Present[chV] || usable.Present[chA])
        addPower();
}

void TStepSummary::addPower()
{
    if (!m_latest[chV] || !m_latest[chA])
        return;
    m_powerSum += *m_latest[chV] * *m_latest[chA];
    ++m_powerCount;
    m_result.PowerMean = m_powerSum / m_powerCount;
}

TRpmResponse TStepSummary::response() const
{
    if (!isHold() || !m_setPointChanged || !m_result.Mean[chR])
        return {};
    return RpmResponse(m_rpm, m_result.Start, m_rpmBefore, *m_result.Mean[chR]);
}

void TStepSummary::Finish(qint64 time, TProgramOutcome outcome)
{
    if (m_result.Finished)
        return;
    m_result.End = std::max(m_result.End, time);
    m_result.Ended = outcome;
    m_result.Response = response();
    m_result.Finished = true;
    m_rpm = QVector<TRpmPoint>();
}

TStepResult TStepSummary::Result() const
{
    if (m_result.Finished)
        return m_result;
    TStepResult live = m_result;
    live.Response = response();
    return live;
}
