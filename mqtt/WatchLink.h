// The receiving side of a connection to the broker, for the watchers: subscribes to topic
// filters after every connect, reads each message on the connection's thread (MessageReader.h)
// and hands the result to a handler on the thread of a target object. It publishes nothing and
// leaves no will: a watcher only listens, and nothing it receives goes anywhere but a view.
#pragma once

#include "mqtt/BrokerLink.h"
#include "mqtt/MessageReader.h"

#include <QByteArray>
#include <QObject>
#include <QVector>

#include <atomic>
#include <functional>

// Messages read and not yet taken by the target's thread: beyond this (a view that stalls, a
// flood) further ones are dropped and counted as ignored.
constexpr int kMaxPendingMessages = 2000;

struct TTopicFilter
{
    QByteArray Filter;
    int Qos;
};

class TWatchLink : public TBrokerLink::TClient
{
public:
    using TMessageHandler = std::function<void(const TMessageRead &read)>;
    using TStateHandler = std::function<void(const TLinkStatus &status)>;

    // The handlers run on target's thread; the link lives no longer than target.
    TWatchLink(const TBrokerSettings &settings, const QVector<TTopicFilter> &filters, QObject *target,
               TMessageHandler onMessage, TStateHandler onState, const TLinkTuning &tuning = TLinkTuning());

    void Start() { m_link.Start(); }
    void Stop() { m_link.Stop(); }

    void LinkUp(TBrokerLink &link) override;
    void LinkDown() override {}
    void Tick(TBrokerLink &, bool) override {}
    void Received(QByteArrayView topic, QByteArrayView payload) override;
    void Acknowledged(int) override {}
    void StateChanged(const TLinkStatus &status) override;
    void Closing(TBrokerLink &) override {}
    bool Unsettled() const override { return false; }

private:
    const QVector<TTopicFilter> m_filters;
    QObject *m_target;
    TMessageHandler m_onMessage;
    TStateHandler m_onState;
    std::atomic<int> m_pending{0};
    TBrokerLink m_link;   // last: its thread ends before anything above goes
};
