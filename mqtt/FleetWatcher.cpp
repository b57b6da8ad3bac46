// The fleet watcher.
#include "mqtt/FleetWatcher.h"

#include "mqtt/Topics.h"
#include "mqtt/WatchLink.h"

#include <chrono>

namespace {

// Age runs every 500 ms, so a bench shows stale at most about half a second after kStaleMs has
// passed.
constexpr int kAgeCheckMs = 500;

// Uses the steady clock, so the gaps between these values stay correct when the wall clock is set.
// Only differences of them are used.
int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TFleetWatcher::TFleetWatcher(const TBrokerSettings &settings, const TLinkTuning &tuning, QObject *parent)
    : QObject(parent)
{
    // Each message the link reads goes to take. Each link status is stored in m_link before
    // LinkChanged is emitted, so Link() already returns it to slots of that signal.
    m_watch = std::make_unique<TWatchLink>(
        settings, QVector<TTopicFilter>{{QByteArray(kFleetStatusFilter), 1}}, this,
        [this](const TMessageRead &read) { take(read); },
        [this](const TLinkStatus &status) {
            m_link = status;
            emit LinkChanged(status);
        },
        tuning);
    // Staleness is checked on this timer, because no message comes when a bench goes quiet.
    connect(&m_timer, &QTimer::timeout, this, &TFleetWatcher::age);
    m_timer.start(kAgeCheckMs);
    m_watch->Start();
}

TFleetWatcher::~TFleetWatcher()
{
    // The link's callbacks capture this, so the link is stopped here before the watcher's members
    // go away.
    m_watch->Stop();
}

void TFleetWatcher::ignore(const QString &why)
{
    // The count and the last reason can be polled through Ignored and LastIgnored; the signal
    // gives each reason as it comes.
    ++m_ignored;
    m_lastIgnored = why;
    emit MessageIgnored(why);
}

void TFleetWatcher::take(const TMessageRead &read)
{
    // Checks come in this order: a fault of the reader, then a topic other than status, then a
    // full list. Each rejects the message with its own reason.
    if (!read.Ok()) {
        ignore(read.Why);
        return;
    }
    if (read.Message.Topic != TTopic::Status) {
        ignore(QStringLiteral("topic: not a status"));
        return;
    }
    // Both clocks are read at the same moment. The monotonic time decides staleness, and the time
    // of day is shown in "stale since".
    if (!m_list.Apply(read.Message.Bench, read.Message.Status, monotonicMs(), QTime::currentTime())) {
        ignore(QStringLiteral("size: more than %1 benches").arg(kMaxFleetBenches));
        return;
    }
    // Emitted for every accepted status, even one that changed nothing in the entry.
    emit BenchChanged(read.Message.Bench);
}

void TFleetWatcher::age()
{
    for (const QString &name : m_list.Age(monotonicMs()))
        emit BenchChanged(name);
}
