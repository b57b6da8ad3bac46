// A bench program in action, and the safety limits always.
#include "programs/ProgramSession.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {
// Divides millisecond differences into the seconds shown in trip texts.
constexpr double kMsPerSecond = 1000.0;
} // namespace

QString StepEventText(int step, const QString &command, int setPoint)
{
    return QStringLiteral("step %1: %2, set-point %3").arg(step).arg(command).arg(setPoint);
}

TProgramSession::TProgramSession(QObject *parent)
    : QObject(parent)
{
    // The elapsed timer is shared into the lambda, so it lives as long as any copy of the default
    // clock. Times are milliseconds since the session was constructed.
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };
    // This is single-shot because schedule() re-arms it after every handling, with whichever
    // moment is nearest.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);   // a step's byte at its time, not up to 5 % late
    connect(&m_timer, &QTimer::timeout, this, &TProgramSession::Tick);
}

void TProgramSession::SetClock(TClock clock)
{
    m_clock = std::move(clock);
}

void TProgramSession::SetLimits(const TSafetyLimits &limits)
{
    m_checker.SetLimits(limits);
    // New limits can change any channel's stale time, so the wake-up of a running program is
    // worked out again.
    if (m_runner.IsRunning())
        schedule();
}

void TProgramSession::LimitsLost(const QString &why)
{
    // Only a running program is ended here. The unchecked trip is charged to chV at the present
    // time and held by the checker, so Start refuses until Acknowledge.
    if (m_runner.IsRunning())
        tripUnchecked(UncheckedTrip(chV, m_clock(), why));
}

bool TProgramSession::Start(const TBenchProgram &program, int currentSetPoint)
{
    if (m_runner.IsRunning() || m_checker.IsTripped())
        return false;
    const qint64 now = m_clock();
    // The summary exists before the runner starts, so the first step start returned below has
    // somewhere to go. m_lastRpm is the level the first step's response is measured from.
    m_summary.emplace(program, currentSetPoint, m_lastRpm);
    const QVector<TRunnerEvent> events = m_runner.Start(program, now, currentSetPoint);
    if (!m_runner.IsRunning()) {
        // A program the runner refuses leaves no summary behind.
        m_summary.reset();
        return false;
    }
    m_finalSetPoint = program.FinalSetPoint;
    // a channel gets its stale time from the start to be heard
    std::fill(std::begin(m_heard), std::end(m_heard), now);
    // Handles the events the start returned, such as the first step and its set-point, and arms
    // the timer through handle's schedule().
    handle(events);
    return true;
}

void TProgramSession::Stop(TProgramOutcome outcome, const QString &why)
{
    if (!m_runner.IsRunning())
        return;
    // The runner is stopped before finish emits anything, so code reacting to Finished sees no
    // program running. A second Stop returns early.
    m_runner.Stop();
    finish(outcome, why);
}

void TProgramSession::Line(const TLineReadings &readings)
{
    const qint64 now = m_clock();
    if (m_summary)
        m_summary->AddLine(now, readings);
    // Only a finite rpm becomes the level a later program's first step starts from.
    if (readings.Present[chR] && std::isfinite(readings.Value[chR]))
        m_lastRpm = readings.Value[chR];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // A NaN reading does not count as heard, so a channel that sends only NaN still goes
        // stale. Infinite values are heard and checked.
        if (!readings.Present[ch] || std::isnan(readings.Value[ch]))
            continue;
        m_heard[ch] = now;
        const std::optional<TLimitTrip> t = m_checker.Check(TChannel(ch), readings.Value[ch], now);
        if (t) {
            // The first channel that trips ends the scan. Channels later in this line are not
            // checked.
            trip(*t, TProgramOutcome::Limit);
            return;
        }
    }
    // Staleness is checked after this line's readings have refreshed m_heard.
    if (const std::optional<TLimitTrip> stale = staleChannel(now)) {
        tripUnchecked(*stale);
        return;
    }
    // The runner sees the line only if no trip ended the program above.
    if (m_runner.IsRunning())
        handle(m_runner.Line(now, readings));
}

void TProgramSession::Tick()
{
    if (!m_runner.IsRunning())
        return;
    const qint64 now = m_clock();
    // The timer may have woken for staleDue() rather than for a step, so staleness is checked
    // before the runner advances.
    if (const std::optional<TLimitTrip> stale = staleChannel(now)) {
        tripUnchecked(*stale);
        return;
    }
    handle(m_runner.Advance(now));
}

QVector<TStepResult> TProgramSession::Results() const
{
    return m_summary ? m_summary->Results() : QVector<TStepResult>();
}

void TProgramSession::Acknowledge()
{
    m_checker.Acknowledge();
}

// The engine first: the minimum at once; then the trip is told, and the program stopped so that
// it sends nothing more.
void TProgramSession::trip(const TLimitTrip &trip, TProgramOutcome outcome)
{
    emit SendSetPoint(kMinSetPoint, TSetPointSource::Trip);
    emit LimitTripped(trip);
    // Stop returns early when no program runs, so a trip outside a program only sends the minimum
    // and the signal.
    Stop(outcome, QStringLiteral("stopped by a safety limit: %1").arg(trip.Text));
}

// The runner has stopped already: the minimum, the trip told and held as an unchecked limit's,
// then the end.
void TProgramSession::rpmLost(const TRunnerEvent &lost)
{
    const QString text = QStringLiteral("step %1 could not hold its rpm: no RPM reading for %2 s")
                             .arg(lost.Step)
                             .arg(double(kRpmStaleMs) / kMsPerSecond);
    const TLimitTrip unchecked = UncheckedTrip(chR, lost.Time, text);
    // If the checker returns nothing, the trip built here is still what is shown.
    const std::optional<TLimitTrip> held = m_checker.TripUnchecked(unchecked);
    emit SendSetPoint(kMinSetPoint, TSetPointSource::Trip);
    emit LimitTripped(held.value_or(unchecked));
    // finish is called directly because the runner has already stopped, and Stop would return
    // early.
    finish(TProgramOutcome::Unchecked, QStringLiteral("stopped: %1").arg(text));
}

// Held like a reading's trip: the user acknowledges it before the slider or a program sends.
void TProgramSession::tripUnchecked(const TLimitTrip &unchecked)
{
    // Nothing is sent when the checker does not hold this as a trip.
    if (const std::optional<TLimitTrip> t = m_checker.TripUnchecked(unchecked))
        trip(*t, TProgramOutcome::Unchecked);
}

std::optional<TLimitTrip> TProgramSession::staleChannel(qint64 now) const
{
    // Without a program, or while a trip is held, nothing goes stale, so a held trip is not raised
    // again on every line.
    if (!m_runner.IsRunning() || m_checker.IsTripped())
        return std::nullopt;
    const TSafetyLimits &limits = m_checker.Limits();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        // Example: with StaleMs 2000 and the channel last heard at 10000, it is fresh at 11999 and
        // trips at 12000.
        if (!limit.IsSet() || now - m_heard[ch] < limit.StaleMs)
            continue;
        const QString text = QStringLiteral("%1 limit could not be checked: no %1 reading for %2 s")
                                 .arg(QLatin1String(Channels[ch].Name))
                                 .arg(double(limit.StaleMs) / kMsPerSecond);
        // Only the first stale channel, in channel order, is reported.
        return UncheckedTrip(TChannel(ch), now, text);
    }
    return std::nullopt;
}

qint64 TProgramSession::staleDue() const
{
    qint64 due = -1;
    const TSafetyLimits &limits = m_checker.Limits();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!limits.Channels[ch].IsSet())
            continue;
        const qint64 at = m_heard[ch] + limits.Channels[ch].StaleMs;
        // Example: channels heard at 1000 with StaleMs 500 and at 2000 with 300 give 1500.
        due = due < 0 ? at : std::min(due, at);
    }
    return due;
}

void TProgramSession::handle(const QVector<TRunnerEvent> &events)
{
    // finish() increments m_run, so a change in it tells the loop that an event ended the run.
    const int run = m_run;
    for (const TRunnerEvent &e : events) {
        switch (e.Kind) {
        case TRunnerEventKind::StepStart:
            m_summary->StartStep(e.Step, e.Time);
            emit StepStarted(e.Step, e.Command, e.SetPoint);
            break;
        case TRunnerEventKind::SetPoint:
            m_summary->SetPoint(e.Time, e.SetPoint);
            emit SendSetPoint(e.SetPoint, TSetPointSource::Program);
            break;
        case TRunnerEventKind::TimedOut:
            m_summary->TimedOut(e.Step);
            break;
        case TRunnerEventKind::RpmLost:
            rpmLost(e);
            // No schedule here: finish stopped the timer and nothing is left to wait for.
            return;
        case TRunnerEventKind::End:
            finish(TProgramOutcome::Done, QStringLiteral("ran to its end"));
            return;
        }
        // a handler may have stopped the program (the device went away, say)
        if (m_run != run)
            return;
    }
    // Only after all events, so the timer targets the runner's state after the last one.
    schedule();
}

// The next step's byte, or the moment a limited channel would go stale, whichever comes first.
void TProgramSession::schedule()
{
    qint64 due = m_runner.NextDue();
    const qint64 stale = staleDue();
    if (due >= 0 && stale >= 0)
        due = std::min(due, stale);
    if (due < 0) {
        m_timer.stop();
        return;
    }
    // A time already past fires at once. Example: due 5000 at now 5200 gives 0. The upper clamp
    // keeps the interval inside QTimer's int.
    m_timer.start(int(std::clamp<qint64>(due - m_clock(), 0, INT_MAX)));
}

void TProgramSession::finish(TProgramOutcome outcome, const QString &why)
{
    // This is incremented before any signal, so a handle() loop whose handler led here stops after
    // it returns.
    ++m_run;
    m_timer.stop();
    // the engine is left where the program says before anything else happens
    if (SendsFinalSetPoint(outcome) && m_finalSetPoint != kKeepSetPoint)
        emit SendSetPoint(m_finalSetPoint, TSetPointSource::Program);
    if (m_summary)
        m_summary->Finish(m_clock(), outcome);
    emit Finished(outcome, why);
}
