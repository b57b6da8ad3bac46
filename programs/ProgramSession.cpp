// A bench program in action, and the safety limits always.
#include "programs/ProgramSession.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <memory>

QString StepEventText(int step, const QString &command, int setPoint)
{
    return QStringLiteral("step %1: %2, set-point %3").arg(step).arg(command).arg(setPoint);
}

TProgramSession::TProgramSession(QObject *parent)
    : QObject(parent)
{
    auto monotonic = std::make_shared<QElapsedTimer>();
    monotonic->start();
    m_clock = [monotonic] { return monotonic->elapsed(); };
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
}

bool TProgramSession::Start(const TBenchProgram &program, int currentSetPoint)
{
    if (m_runner.IsRunning() || m_checker.IsTripped())
        return false;
    const qint64 now = m_clock();
    m_summary.emplace(program, currentSetPoint);
    const QVector<TRunnerEvent> events = m_runner.Start(program, now, currentSetPoint);
    if (!m_runner.IsRunning()) {
        m_summary.reset();
        return false;
    }
    handle(events);
    return true;
}

void TProgramSession::Stop(const QString &why)
{
    if (!m_runner.IsRunning())
        return;
    m_runner.Stop();
    finish(why);
}

void TProgramSession::Line(const TLineReadings &readings)
{
    const qint64 now = m_clock();
    if (m_summary)
        m_summary->AddLine(now, readings);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!readings.Present[ch])
            continue;
        const std::optional<TLimitTrip> trip = m_checker.Check(TChannel(ch), readings.Value[ch], now);
        if (!trip)
            continue;
        // the engine first: the minimum at once; then the trip is told, and the program stopped
        // so that it sends nothing more
        emit SendSetPoint(kMinSetPoint);
        emit LimitTripped(*trip);
        Stop(QStringLiteral("stopped by a safety limit: %1").arg(trip->Text));
        return;
    }
}

void TProgramSession::Tick()
{
    if (!m_runner.IsRunning())
        return;
    handle(m_runner.Advance(m_clock()));
}

QVector<TStepResult> TProgramSession::Results() const
{
    return m_summary ? m_summary->Results() : QVector<TStepResult>();
}

void TProgramSession::Acknowledge()
{
    m_checker.Acknowledge();
}

void TProgramSession::handle(const QVector<TRunnerEvent> &events)
{
    const int run = m_run;
    for (const TRunnerEvent &e : events) {
        switch (e.Kind) {
        case TRunnerEventKind::StepStart:
            m_summary->StartStep(e.Step, e.Time);
            emit StepStarted(e.Step, e.Command, e.SetPoint);
            break;
        case TRunnerEventKind::SetPoint:
            emit SendSetPoint(e.SetPoint);
            break;
        case TRunnerEventKind::End:
            finish(QStringLiteral("ended"));
            return;
        }
        // a handler may have stopped the program (the device went away, say)
        if (m_run != run)
            return;
    }
    schedule();
}

void TProgramSession::schedule()
{
    const qint64 due = m_runner.NextDue();
    if (due < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::clamp<qint64>(due - m_clock(), 0, INT_MAX)));
}

void TProgramSession::finish(const QString &why)
{
    ++m_run;
    m_timer.stop();
    if (m_summary)
        m_summary->Finish(m_clock());
    emit Finished(why);
}
