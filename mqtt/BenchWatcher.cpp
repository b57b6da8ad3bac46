// The watcher of one bench.
#include "mqtt/BenchWatcher.h"

#include "mqtt/Topics.h"
#include "mqtt/WatchLink.h"

#include <chrono>

namespace {

// How often refresh re-derives the freshness from the clock, so that a bench that falls silent is
// shown as such even when no message arrives to call take.
constexpr int kFreshnessCheckMs = 500;

int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TBenchWatcher::TBenchWatcher(const TBrokerSettings &settings, const TLinkTuning &tuning, QObject *parent)
    : QObject(parent), m_bench(settings.Address.Bench)
{
    // Starting from the freshness at construction means FreshnessChanged is emitted only once the
    // derived state differs from this first value.
    m_shown = m_freshness.At(monotonicMs());
    // Readings are subscribed at QoS 0 and the other three topics at QoS 1.
    const QVector<TTopicFilter> filters = {{TopicName(m_bench, TTopic::Status), 1},
                                           {TopicName(m_bench, TTopic::Readings), 0},
                                           {TopicName(m_bench, TTopic::Events), 1},
                                           {TopicName(m_bench, TTopic::Steps), 1}};
    // Each message read goes to take; each link status is stored in m_link before LinkChanged is
    // emitted, so Link() already agrees with the signal's argument.
    m_watch = std::make_unique<TWatchLink>(
        settings, filters, this, [this](const TMessageRead &read) { take(read); },
        [this](const TLinkStatus &status) {
            m_link = status;
            emit LinkChanged(status);
        },
        tuning);
    connect(&m_timer, &QTimer::timeout, this, &TBenchWatcher::refresh);
    m_timer.start(kFreshnessCheckMs);
    m_watch->Start();
}

TBenchWatcher::~TBenchWatcher()
{
    // Stopped explicitly, because the link's callbacks reach this watcher's members through the
    // captured this.
    m_watch->Stop();
}

void TBenchWatcher::take(const TMessageRead &read)
{
    // A well-formed message naming another bench is turned into a rejection and passed through
    // take again, so it is counted and reported like any refused message; the name in the reason
    // is cut to kMaxBenchNameLength characters.
    if (read.Ok() && read.Message.Bench != m_bench) {
        TMessageRead other;
        other.Rejection = TRejection::OtherBench;
        other.Why = QStringLiteral("other bench: a message of %1").arg(read.Message.Bench.left(kMaxBenchNameLength));
        take(other);
        return;
    }
    if (!read.Ok()) {
        ++m_ignored;
        m_lastIgnored = read.Why;
        emit MessageIgnored(read.Why);
        return;
    }
    const TBenchMessage &message = read.Message;
    // Only an offline status marks the bench offline; any other message, readings included, counts
    // as hearing from it, at the monotonic time and the wall-clock time.
    if (message.Topic == TTopic::Status && !message.Status.Online)
        m_freshness.Offline();
    else
        m_freshness.Heard(monotonicMs(), QTime::currentTime());
    switch (message.Topic) {
    case TTopic::Status:
        m_status = message.Status;
        emit StatusReceived(message.Status);
        break;
    case TTopic::Readings:
        emit LinesReceived(message.Lines);
        break;
    case TTopic::Events:
        emit EventReceived(message.Event);
        break;
    case TTopic::Steps:
        emit StepsReceived(message.Steps);
        break;
    }
    // Checked at once, so a change shows without waiting up to kFreshnessCheckMs for the timer.
    refresh();
}

void TBenchWatcher::refresh()
{
    const TFreshness now = m_freshness.At(monotonicMs());
    if (now == m_shown)
        return;
    m_shown = now;
    emit FreshnessChanged(now);
}
