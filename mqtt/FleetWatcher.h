// Watches every bench's status through the broker (rotavolt/+/status) and keeps the fleet's
// list (FleetList.h) for a view. Subscribes only, as the bench watcher does.
#pragma once

#include "mqtt/BrokerLink.h"
#include "mqtt/FleetList.h"
#include "mqtt/LinkStatus.h"
#include "mqtt/PublishSettings.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TWatchLink;

class TFleetWatcher : public QObject
{
    Q_OBJECT

public:
    // The bench name of settings.Broker.Address is not used: every bench is listed.
    explicit TFleetWatcher(const TBrokerSettings &settings, const TLinkTuning &tuning = TLinkTuning(),
                           QObject *parent = nullptr);
    ~TFleetWatcher() override;

    const QVector<TFleetBench> &Benches() const { return m_list.Benches(); }
    TLinkStatus Link() const { return m_link; }
    quint64 Ignored() const { return m_ignored; }
    QString LastIgnored() const { return m_lastIgnored; }

signals:
    // A bench was added or its entry changed.
    void BenchChanged(const QString &name);
    void LinkChanged(const TLinkStatus &status);
    void MessageIgnored(const QString &why);

private:
    void take(const TMessageRead &read);
    void age();
    void ignore(const QString &why);

    TFleetList m_list;
    TLinkStatus m_link;
    quint64 m_ignored = 0;
    QString m_lastIgnored;
    QTimer m_timer;
    std::unique_ptr<TWatchLink> m_watch;
};
