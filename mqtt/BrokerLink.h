// One connection to the broker on a thread of its own, over libmosquitto: connects without
// blocking, gives up on a broker that does not answer, tries again with a growing delay, and
// calls its client on that thread to publish, subscribe and take what arrives. Nobody else
// calls into libmosquitto: a publisher's callers only touch its queues.
#pragma once

#include "mqtt/LinkStatus.h"
#include "mqtt/PublishSettings.h"

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <cstdint>
#include <thread>

struct mosquitto;

struct TLinkTuning
{
    int TickMs = 10;             // how often the client is called while nothing arrives
    int KeepaliveSeconds = 5;    // 5 or more; a broker silent for one and a half to two times this is given up
    int ConnectTimeoutMs = 10000;
    int StopFlushMs = 1000;      // how long a stop waits for the last words to be taken
};

class TBrokerLink
{
public:
    // Called on the link's thread.
    class TClient
    {
    public:
        virtual ~TClient() = default;
        // The broker accepted the connection: subscribe, send what must be there after each.
        virtual void LinkUp(TBrokerLink &link) = 0;
        // The connection is gone (or never came): anything not acknowledged is to be sent again.
        virtual void LinkDown() = 0;
        // Every tick, connected or not.
        virtual void Tick(TBrokerLink &link, bool connected) = 0;
        virtual void Received(QByteArrayView topic, QByteArrayView payload) = 0;
        // The broker has a QoS 1 message published with this id.
        virtual void Acknowledged(int mid) = 0;
        virtual void StateChanged(const TLinkStatus &status) = 0;
        // Stopping while connected: the last messages to send. True while some still wait for
        // the broker's acknowledgement (the stop waits up to StopFlushMs for them).
        virtual void Closing(TBrokerLink &link) = 0;
        virtual bool Unsettled() const = 0;
    };

    // clientId: unique at the broker. will: sent by the broker, retained, when the connection
    // breaks without a word (empty topic: none).
    TBrokerLink(const TBrokerSettings &settings, const QByteArray &clientId, TClient &client,
                const TLinkTuning &tuning = TLinkTuning());
    ~TBrokerLink();
    TBrokerLink(const TBrokerLink &) = delete;
    TBrokerLink &operator=(const TBrokerLink &) = delete;

    void SetWill(const QByteArray &topic, const QByteArray &payload);   // before Start
    void Start();
    // Ends the thread: the client's last words when connected (bounded by StopFlushMs), a clean
    // disconnect when they were taken, else the connection is dropped and the broker sends the
    // will. Waits for the thread.
    void Stop();

    // On the link's thread only, while connected. QoS 0 or 1; *mid gets the message's id.
    bool Publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain, int *mid = nullptr);
    bool Subscribe(const char *filter, int qos);
    // Bytes still wait to go out to the broker: it is slow or gone.
    bool Busy() const;

    // A random client id: "rotavolt-ROLE-1a2b3c4d".
    static QByteArray ClientId(const char *role);

private:
    void run();
    void attempt();
    void fail(TLinkFault fault, const QString &why);
    void failed(int rc, int error);   // a library call returned rc, errno error
    void close(bool clean);
    void report(TLinkState state, TLinkFault fault, const QString &text);
    int64_t now() const;

    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onPublish(mosquitto *, void *self, int mid);
    static void onMessage(mosquitto *, void *self, const struct mosquitto_message *message);
    static void onLog(mosquitto *, void *self, int level, const char *text);

    const TBrokerSettings m_settings;
    const QByteArray m_clientId;
    TClient &m_client;
    const TLinkTuning m_tuning;
    QByteArray m_willTopic, m_willPayload;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    // the link's thread only
    mosquitto *m_mosq = nullptr;
    bool m_connected = false;
    bool m_justConnected = false;   // the broker's CONNACK came in the last loop
    int m_connack = -1;             // the broker's answer to the last attempt
    QString m_tlsError;             // what the library said about TLS during the attempt
    int m_failures = 0;             // attempts failed in a row
    int64_t m_attemptAt = 0;        // when the last attempt began
    int64_t m_nextAttempt = 0;
};
