// The watchers' connection.
#include "mqtt/WatchLink.h"

#include <QMetaObject>

TWatchLink::TWatchLink(const TBrokerSettings &settings, const QVector<TTopicFilter> &filters, QObject *target,
                       TMessageHandler onMessage, TStateHandler onState, const TLinkTuning &tuning)
    : m_filters(filters),
      m_target(target),
      m_onMessage(std::move(onMessage)),
      m_onState(std::move(onState)),
      m_link(settings, TBrokerLink::ClientId("watch"), *this, tuning)
{
}

void TWatchLink::LinkUp(TBrokerLink &link)
{
    // The link calls LinkUp after each connect, so every filter is subscribed again each time.
    for (const TTopicFilter &filter : m_filters)
        link.Subscribe(filter.Filter.constData(), filter.Qos);
}

void TWatchLink::Received(QByteArrayView topic, QByteArrayView payload)
{
    TMessageRead read;
    // Relaxed loads make the cap approximate; past it the payload is not parsed, but a Size
    // rejection still goes to the handler so the message is counted.
    if (m_pending.load(std::memory_order_relaxed) >= kMaxPendingMessages) {
        read.Rejection = TRejection::Size;
        read.Why = QStringLiteral("size: the view is behind, %1 messages wait").arg(kMaxPendingMessages);
    } else {
        read = ReadBenchMessage(topic, payload);
    }
    // Counted for rejections too, and taken back on the target's thread just before the handler
    // runs, so the count is what is queued and not yet handled.
    m_pending.fetch_add(1, std::memory_order_relaxed);
    // A functor with Qt::QueuedConnection runs in the event loop of target's thread; read is moved
    // into the lambda and outlives this call.
    QMetaObject::invokeMethod(
        m_target,
        [this, read = std::move(read)] {
            m_pending.fetch_sub(1, std::memory_order_relaxed);
            m_onMessage(read);
        },
        Qt::QueuedConnection);
}

void TWatchLink::StateChanged(const TLinkStatus &status)
{
    // status is captured by value, since the reference passed in does not outlive this call.
    QMetaObject::invokeMethod(
        m_target, [this, status] { m_onState(status); }, Qt::QueuedConnection);
}
