// The publisher: queues on the caller's side, everything else on the link's thread.
#include "mqtt/BenchPublisher.h"

#include "mqtt/LatestSlot.h"
#include "mqtt/MessageText.h"
#include "mqtt/SpscRing.h"
#include "mqtt/Topics.h"
#include "recording/RecordingClock.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

namespace {

// Readings go at QoS 0 and are not sent again once lost; events at QoS 1 stay in m_inFlight until
// Acknowledged; status and steps are retained, so a watcher that connects later gets the latest.
constexpr int kReadingsQos = 0;
constexpr int kEventsQos = 1;
constexpr int kRetainedQos = 1;

// Steady clock, so heartbeat spacing is not moved by wall-clock changes.
int64_t monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Batches go out at every tick of the link: its tick is the batch's age.
TLinkTuning linkTuning(const TPublishTuning &tuning)
{
    TLinkTuning link = tuning.Link;
    // With BatchMs 200 the link ticks every 200 ms and Tick sends the batch each time, so no
    // reading waits longer; BatchMs 0 or less keeps the link's own tick.
    if (tuning.BatchMs > 0)
        link.TickMs = tuning.BatchMs;
    return link;
}

void add(std::atomic<quint64> &counter, quint64 n)
{
    // Relaxed: the counters are only totals for Counts and order nothing else.
    counter.fetch_add(n, std::memory_order_relaxed);
}

} // namespace

// The caller's thread only pushes into Lines, Events and the two slots; the link's thread drains
// them at each Tick and does all publishing, so the members under the link's-thread mark need no
// locking.
class TBenchPublisher::TCore : public TBrokerLink::TClient
{
public:
    TCore(TBenchPublisher &owner, const TBrokerSettings &settings, const TPublishTuning &tuning)
        : m_owner(owner),
          m_tuning(tuning),
          m_writer(settings.Address.Bench),
          m_readingsTopic(TopicName(settings.Address.Bench, TTopic::Readings)),
          m_eventsTopic(TopicName(settings.Address.Bench, TTopic::Events)),
          m_statusTopic(TopicName(settings.Address.Bench, TTopic::Status)),
          m_stepsTopic(TopicName(settings.Address.Bench, TTopic::Steps)),
          Link(settings, TBrokerLink::ClientId("pub"), *this, linkTuning(tuning))
    {
        // The offline status is given to the link as its will for the status topic, the same
        // payload Closing publishes when it ends on purpose.
        Link.SetWill(m_statusTopic, m_writer.Offline());
        // takeLines sends at kMaxLinesPerMessage, so the batch never outgrows this reservation.
        m_batch.reserve(kMaxLinesPerMessage);
    }

    // The caller's side.
    TSpscRing<TBenchLine, kLineQueueSize> Lines;
    TSpscRing<TBenchEvent, kEventQueueSize> Events;
    TLatestSlot<TBenchStatus> StatusSlot;
    TLatestSlot<TBenchSteps> StepsSlot;
    std::atomic<quint64> LinesSent{0}, LinesDropped{0}, EventsSent{0}, EventsWaiting{0}, EventsDropped{0};

    void LinkUp(TBrokerLink &) override
    {
        // a broker that restarted without keeping retained messages gets them again
        m_statusDue = true;
        m_stepsDue = !m_stepsPayload.isEmpty();
    }

    void LinkDown() override
    {
        // Walking backwards and pushing to the front puts in-flight events back ahead of the
        // waiting ones, in their order: in flight e1, e2 and waiting e3 give e1, e2, e3. Their old
        // mids are forgotten and they are sent again after a reconnect.
        for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it)
            m_waiting.push_front(std::move(it->Event));
        m_inFlight.clear();
        boundWaiting();
        // A batch not sent before the link fell is counted as dropped.
        add(LinesDropped, m_batch.size());
        m_batch.clear();
        // The offline status's acknowledgement cannot come any more, so Unsettled no longer waits
        // for it.
        m_offlineMid = -1;
    }

    void Tick(TBrokerLink &link, bool connected) override
    {
        const int64_t now = monotonicMs();
        takeLines(link, connected);
        sendLines(link);   // each tick: a batch is never older than the tick
        takeEvents();
        if (connected)
            sendEvents(link, kMaxEventsInFlight);
        // Counts both the events not yet sent and those sent but not acknowledged.
        EventsWaiting.store(m_waiting.size() + m_inFlight.size(), std::memory_order_relaxed);

        TBenchStatus status;
        if (StatusSlot.Take(status)) {
            m_status = std::move(status);
            m_statusDue = true;
        }
        // A new status goes at once; otherwise the kept one goes again once HeartbeatMs has passed
        // since the last successful send.
        if (connected && (m_statusDue || now - m_statusAt >= m_tuning.HeartbeatMs))
            sendStatus(link, now);

        TBenchSteps steps;
        if (StepsSlot.Take(steps)) {
            m_stepsPayload = m_writer.Steps(steps);
            m_stepsDue = true;
        }
        if (connected && m_stepsDue)
            m_stepsDue = !link.Publish(m_stepsTopic, m_stepsPayload, kRetainedQos, true);
    }

    void Received(QByteArrayView, QByteArrayView) override {}

    void Acknowledged(int mid) override
    {
        if (mid == m_offlineMid) {
            m_offlineMid = -1;
            return;
        }
        // An acknowledgement of status or steps, or of an event LinkDown put back, matches nothing
        // here and is ignored.
        for (auto it = m_inFlight.begin(); it != m_inFlight.end(); ++it) {
            if (it->Mid == mid) {
                m_inFlight.erase(it);
                add(EventsSent, 1);
                return;
            }
        }
    }

    void StateChanged(const TLinkStatus &status) override
    {
        TBenchPublisher *owner = &m_owner;
        // Called on the link's thread; the queued call makes the write to m_link and the signal
        // happen on the owner's thread, with status captured by value.
        QMetaObject::invokeMethod(
            owner,
            [owner, status] {
                owner->m_link = status;
                emit owner->LinkChanged(status);
            },
            Qt::QueuedConnection);
    }

    void Closing(TBrokerLink &link) override
    {
        // A last tick drains the queues, then every waiting event may go in flight at once; the
        // offline status's mid is kept so Unsettled holds until the broker acknowledges it.
        Tick(link, true);
        sendLines(link);
        sendEvents(link, kMaxWaitingEvents);
        int mid = -1;
        if (link.Publish(m_statusTopic, m_writer.Offline(), kRetainedQos, true, &mid))
            m_offlineMid = mid;
    }

    bool Unsettled() const override { return !m_inFlight.empty() || m_offlineMid >= 0; }

private:
    struct TInFlight
    {
        int Mid;
        TBenchEvent Event;
    };

    void takeLines(TBrokerLink &link, bool connected)
    {
        // a broker that has not taken the last bytes gets no more readings until it does
        const bool open = connected && !link.Busy();
        TBenchLine line;
        quint64 dropped = 0;
        while (Lines.Pop(line)) {
            if (!open) {
                ++dropped;
                continue;
            }
            m_batch.push_back(line);
            if (int(m_batch.size()) == kMaxLinesPerMessage)
                sendLines(link);
        }
        add(LinesDropped, dropped);
    }

    void sendLines(TBrokerLink &link)
    {
        if (m_batch.empty())
            return;
        const int n = int(m_batch.size());
        // BatchMs 0 sends each line as its own message: five lines make five messages; otherwise
        // the five go in one message, counted as five sent or five dropped.
        const int perMessage = m_tuning.BatchMs == 0 ? 1 : n;
        for (int i = 0; i < n; i += perMessage) {
            if (link.Publish(m_readingsTopic, m_writer.Lines(m_batch.data() + i, perMessage), kReadingsQos, false))
                add(LinesSent, perMessage);
            else
                add(LinesDropped, perMessage);
        }
        m_batch.clear();
    }

    void takeEvents()
    {
        TBenchEvent event;
        while (Events.Pop(event))
            m_waiting.push_back(std::move(event));
        boundWaiting();
    }

    void boundWaiting()
    {
        // The oldest events go first, each counted as dropped.
        while (m_waiting.size() > size_t(kMaxWaitingEvents)) {
            m_waiting.pop_front();
            add(EventsDropped, 1);
        }
    }

    void sendEvents(TBrokerLink &link, int inFlight)
    {
        while (!m_waiting.empty() && int(m_inFlight.size()) < inFlight) {
            int mid = -1;
            // A failed publish leaves the event at the front for the next tick; the mid pairs it
            // with its acknowledgement.
            if (!link.Publish(m_eventsTopic, m_writer.Event(m_waiting.front()), kEventsQos, false, &mid))
                return;
            m_inFlight.push_back(TInFlight{mid, std::move(m_waiting.front())});
            m_waiting.pop_front();
        }
    }

    void sendStatus(TBrokerLink &link, int64_t now)
    {
        // Stamped with the wall time and zone offset of the send; m_statusAt advances only on
        // success, so a failed send is retried next tick.
        const int64_t wall = m_clock.WallMs();
        if (link.Publish(m_statusTopic, m_writer.Status(m_status, wall, m_clock.UtcOffsetSeconds(wall)), kRetainedQos,
                         true)) {
            m_statusDue = false;
            m_statusAt = now;
        }
    }

    TBenchPublisher &m_owner;
    const TPublishTuning m_tuning;
    TMessageWriter m_writer;
    TSystemClock m_clock;
    const QByteArray m_readingsTopic, m_eventsTopic, m_statusTopic, m_stepsTopic;

    // the link's thread only
    std::vector<TBenchLine> m_batch;
    std::deque<TBenchEvent> m_waiting;
    std::deque<TInFlight> m_inFlight;
    TBenchStatus m_status;
    bool m_statusDue = true;
    int64_t m_statusAt = 0;
    QByteArray m_stepsPayload;
    bool m_stepsDue = false;
    int m_offlineMid = -1;

public:
    TBrokerLink Link;   // last: its thread ends before anything above goes
};

TBenchPublisher::TBenchPublisher(const TBrokerSettings &settings, const TPublishTuning &tuning, QObject *parent)
    : QObject(parent), m_core(std::make_unique<TCore>(*this, settings, tuning))
{
    // Started only once the core is whole, since the link's thread calls back into it.
    m_core->Link.Start();
}

TBenchPublisher::~TBenchPublisher()
{
    // Stopped in the destructor body, before m_core and the queues the link's thread reads are
    // destroyed.
    m_core->Link.Stop();
}

void TBenchPublisher::Line(const TBenchLine &line)
{
    // A full ring drops the line on the caller's side and counts it; the caller never waits.
    if (!m_core->Lines.Push(line))
        add(m_core->LinesDropped, 1);
}

void TBenchPublisher::Event(const TBenchEvent &event)
{
    if (!m_core->Events.Push(event))
        add(m_core->EventsDropped, 1);
}

void TBenchPublisher::Status(const TBenchStatus &status)
{
    m_core->StatusSlot.Set(status);
}

void TBenchPublisher::Steps(const TBenchSteps &steps)
{
    m_core->StepsSlot.Set(steps);
}

TPublisherCounts TBenchPublisher::Counts() const
{
    TPublisherCounts counts;
    counts.LinesSent = m_core->LinesSent.load(std::memory_order_relaxed);
    counts.LinesDropped = m_core->LinesDropped.load(std::memory_order_relaxed);
    counts.EventsSent = m_core->EventsSent.load(std::memory_order_relaxed);
    counts.EventsWaiting = m_core->EventsWaiting.load(std::memory_order_relaxed);
    counts.EventsDropped = m_core->EventsDropped.load(std::memory_order_relaxed);
    return counts;
}
