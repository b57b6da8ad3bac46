// One step's summary.
#include "programs/StepSummary.h"

#include "acquisition/Decoder.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMsPerSecond = 1000.0;
const QString kTimeoutWord = QStringLiteral("timeout");
} // namespace

QString StepEndedWord(const TStepResult &step)
{
    // A step that has not ended has no word.
    if (!step.Ended)
        return {};
    // A hold whose until ran out shows "timeout" only when the program itself ran to its end.
    // Otherwise the outcome's word shows.
    if (step.TimedOut && *step.Ended == TProgramOutcome::Done)
        return kTimeoutWord;
    return OutcomeWord(*step.Ended);
}

QString StepSetPointText(const TStepResult &step)
{
    // A hold-rpm step has no fixed set-point, so its text is empty.
    return step.Source.Kind == TStepKind::HoldRpm ? QString() : QString::number(step.Source.SetPoint);
}

TStepSummary::TStepSummary(int number, const TBenchStep &step, qint64 start, std::optional<double> rpmBefore,
                           bool setPointChanged, int setPointBefore)
    : m_settleMs(step.SettleSeconds * kMsPerSecond)
    , m_rpmBefore(rpmBefore)
    , m_setPointChanged(setPointChanged)
    , m_setPoint(setPointBefore)
{
    m_result.Step = number;
    m_result.Source = step;
    m_result.Start = start;
    m_result.End = start;
    // Ramps gather no statistics. Only their End moves on.
    m_result.Summarised = step.Kind != TStepKind::Ramp;
}

void TStepSummary::SetPoint(qint64 time, int setPoint)
{
    // After Finish the result is frozen.
    if (m_result.Finished)
        return;
    m_result.End = std::max(m_result.End, time);
    m_setPoint = setPoint;
}

// Sine and chirp keep every rpm reading for the fit (the settle time is the fit's to leave
// out); hold-rpm its set-point and error over the window.
void TStepSummary::addControl(qint64 time, const TLineReadings &usable)
{
    if (!usable.Present[chR])
        return;
    const double rpm = usable.Value[chR];
    const double seconds = double(time - m_result.Start) / kMsPerSecond;
    if (kind() == TStepKind::Sine || kind() == TStepKind::Chirp) {
        // Sine and chirp samples start at the step's start, settle time included, paired with the
        // set-point in force at that moment.
        m_wave.append({seconds, rpm, double(m_setPoint)});
        return;
    }
    // Hold-rpm statistics start after the settle time, and only once a set-point has been sent (0
    // is none).
    if (kind() != TStepKind::HoldRpm || double(time - m_result.Start) < m_settleMs || m_setPoint == 0)
        return;
    ++m_samples;
    m_setPointSum += m_setPoint;
    m_setPointSquares += double(m_setPoint) * m_setPoint;
    const double error = rpm - m_result.Source.Rpm;
    m_errorSum += error;
    m_errors.append(std::abs(error));
    const double mean = m_setPointSum / m_samples;
    m_result.SetPointMean = mean;
    // Population spread as the square root of mean-of-squares minus squared mean, floored at 0
    // against rounding. Example: 40 and 41 give mean 40.5 and spread 0.5.
    m_result.SetPointSpread = std::sqrt(std::max(0.0, m_setPointSquares / m_samples - mean * mean));
    m_result.RpmErrorMean = m_errorSum / m_samples;
}

void TStepSummary::AddLine(qint64 time, const TLineReadings &line)
{
    if (m_result.Finished)
        return;
    m_result.End = std::max(m_result.End, time);
    if (!m_result.Summarised)
        return;

    TLineReadings usable = line;
    for (int ch = 0; ch < kChannelCount; ++ch)
        usable.Present[ch] = usable.Present[ch] && std::isfinite(usable.Value[ch]);
    addControl(time, usable);

    // Response readings include the settle time, and are kept only for a hold that follows a
    // change of set-point.
    if (usable.Present[chR] && m_setPointChanged && isHold())
        m_rpm.append({time, usable.Value[chR]});
    // Latest values are kept during the settle time too, so power after it can pair with them.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (usable.Present[ch])
            m_latest[ch] = usable.Value[ch];
    }

    // Means, extremes and counts leave out the settle time.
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
    workOut(m_result);
    m_result.Finished = true;
    // The buffers are released; the result has already been worked out from them.
    m_rpm = QVector<TRpmPoint>();
    m_errors = QVector<double>();
    m_wave = QVector<TWaveSample>();
}

void TStepSummary::workOut(TStepResult &result) const
{
    result.Response = response();
    if (!m_errors.isEmpty()) {
        // the smallest error that 99 % of the readings do not exceed (nearest rank)
        QVector<double> sorted = m_errors;
        // Nearest rank: 200 errors give ceil(198) - 1 = index 197, the 198th smallest. One error
        // gives index 0.
        const qsizetype rank = std::clamp<qsizetype>(qsizetype(std::ceil(0.99 * double(sorted.size()))) - 1, 0, sorted.size() - 1);
        std::nth_element(sorted.begin(), sorted.begin() + rank, sorted.end());
        result.RpmErrorP99 = sorted[rank];
    }
    if (!m_wave.isEmpty())
        result.Frequency = WaveResponse(result.Source, m_wave, result.DurationSeconds());
}

TStepResult TStepSummary::Result() const
{
    if (m_result.Finished)
        return m_result;
    TStepResult live = m_result;
    // Each call on a running step works the result out on a copy, sorting the errors again.
    workOut(live);
    return live;
}
