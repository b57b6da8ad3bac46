// Publishes what a bench does to the broker (Topics.h) and never on its caller's time: Line,
// Event, Status and Steps only copy into bounded queues in memory, without a lock or a system
// call; a thread of its own (TBrokerLink) formats, connects, publishes and reconnects. A broker
// that is down, slow, frozen or refusing never holds the caller: readings that cannot go out are
// dropped and counted, events wait in a queue of kMaxWaitingEvents and go out after reconnecting.
#pragma once

#include "mqtt/BenchMessages.h"
#include "mqtt/BrokerLink.h"
#include "mqtt/LinkStatus.h"
#include "mqtt/PublishSettings.h"

#include <QObject>

#include <memory>

// Events kept while the broker is away (a bench program's busiest run sends one or two a
// second: hours of them); the oldest go first beyond it.
constexpr int kMaxWaitingEvents = 10000;
// QoS 1 events handed to the connection at once without the broker's acknowledgement.
constexpr int kMaxEventsInFlight = 20;
// Lines between the caller and the publishing thread: 14 s of a 19200-baud line.
constexpr int kLineQueueSize = 1024;
constexpr int kEventQueueSize = 256;

struct TPublishTuning
{
    // The lines taken in this time go out together, as one message (0: each line as a message
    // of its own, looked for every Link.TickMs).
    int BatchMs = 75;
    // The status goes out again this often, so that watchers see the bench is there.
    int HeartbeatMs = 2000;
    TLinkTuning Link;
};

struct TPublisherCounts
{
    quint64 LinesSent = 0;      // handed to the broker connection
    quint64 LinesDropped = 0;   // not sent: no connection, a broker too slow, or the queue full
    quint64 EventsSent = 0;     // acknowledged by the broker
    quint64 EventsWaiting = 0;  // queued, or sent and not yet acknowledged
    quint64 EventsDropped = 0;  // beyond kMaxWaitingEvents, or the caller's queue full
};

class TBenchPublisher : public QObject
{
    Q_OBJECT

public:
    // Connects at once, in the background, as settings.Broker.Address.Bench.
    explicit TBenchPublisher(const TBrokerSettings &settings, const TPublishTuning &tuning = TPublishTuning(),
                             QObject *parent = nullptr);
    // Sends the waiting events and the status offline (waiting at most the tuning's StopFlushMs
    // for the broker), then disconnects.
    ~TBenchPublisher() override;

    // From one thread only (the session's): each returns at once.
    void Line(const TBenchLine &line);
    void Event(const TBenchEvent &event);
    void Status(const TBenchStatus &status);
    void Steps(const TBenchSteps &steps);

    // From any thread.
    TPublisherCounts Counts() const;

    // The connection's state as last told through LinkChanged.
    TLinkStatus Link() const { return m_link; }

signals:
    void LinkChanged(const TLinkStatus &status);

private:
    class TCore;
    std::unique_ptr<TCore> m_core;
    TLinkStatus m_link;
};
