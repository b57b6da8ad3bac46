// Watches one bench through the broker: its four topics as typed values for a view (status,
// lines, events, steps), whether it is heard from (Freshness.h), and how many messages were
// refused. Subscribes only: it sends nothing to the broker, and nothing it receives reaches a
// port.
#pragma once

#include "mqtt/BrokerLink.h"
#include "mqtt/Freshness.h"
#include "mqtt/LinkStatus.h"
#include "mqtt/MessageReader.h"
#include "mqtt/PublishSettings.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TWatchLink;

class TBenchWatcher : public QObject
{
    Q_OBJECT

public:
    // Watches settings.Broker.Address.Bench; connects at once, in the background.
    explicit TBenchWatcher(const TBrokerSettings &settings, const TLinkTuning &tuning = TLinkTuning(),
                           QObject *parent = nullptr);
    ~TBenchWatcher() override;

    QString Bench() const { return m_bench; }
    TFreshness Freshness() const { return m_shown; }
    // The last status, online or offline; Online false and no time before any came.
    TStatusMessage Status() const { return m_status; }
    TLinkStatus Link() const { return m_link; }
    // Messages refused (malformed, hostile, another bench's, or too many at once) and why the
    // last one was.
    quint64 Ignored() const { return m_ignored; }
    QString LastIgnored() const { return m_lastIgnored; }

signals:
    void StatusReceived(const TStatusMessage &status);
    void LinesReceived(const QVector<TBenchLine> &lines);
    void EventReceived(const TBenchEvent &event);
    void StepsReceived(const TStepsMessage &steps);
    void FreshnessChanged(const TFreshness &freshness);
    void LinkChanged(const TLinkStatus &status);
    void MessageIgnored(const QString &why);

private:
    void take(const TMessageRead &read);
    void refresh();

    QString m_bench;
    TBenchFreshness m_freshness;
    TFreshness m_shown;
    TStatusMessage m_status;
    TLinkStatus m_link;
    quint64 m_ignored = 0;
    QString m_lastIgnored;
    QTimer m_timer;
    std::unique_ptr<TWatchLink> m_watch;
};
