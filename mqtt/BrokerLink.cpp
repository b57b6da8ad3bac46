// The connection's thread.
#include "mqtt/BrokerLink.h"

#include <QRandomGenerator>

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// CONNACK return codes of MQTT 3.1.1: 4 is a bad user name or password, 5 is not authorised.
constexpr int kConnackBadUserOrPassword = 4;
constexpr int kConnackNotAuthorised = 5;

void initLibrary()
{
    // call_once makes mosquitto_lib_init run once per process, however many links are built and on
    // whatever threads.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString seconds(int ms)
{
    // Rounds to the nearest second: 1499 ms gives "1", 1500 ms gives "2".
    return QString::number((ms + 500) / 1000);
}

} // namespace

TBrokerLink::TBrokerLink(const TBrokerSettings &settings, const QByteArray &clientId, TClient &client,
                         const TLinkTuning &tuning)
    : m_settings(settings), m_clientId(clientId), m_client(client), m_tuning(tuning)
{
    initLibrary();
}

TBrokerLink::~TBrokerLink()
{
    Stop();
}

QByteArray TBrokerLink::ClientId(const char *role)
{
    // The random part is a 32-bit number in hex without leading zeros, so its length varies from
    // one to eight digits.
    return QByteArray("rotavolt-") + role + '-' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

void TBrokerLink::SetWill(const QByteArray &topic, const QByteArray &payload)
{
    m_willTopic = topic;
    m_willPayload = payload;
}

void TBrokerLink::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void TBrokerLink::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop.store(true, std::memory_order_relaxed);
    m_thread.join();
}

int64_t TBrokerLink::now() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TBrokerLink::Publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain, int *mid)
{
    // Before the CONNACK, or with no connection object, nothing is handed to the library and false
    // is returned.
    if (!m_mosq || !m_connected)
        return false;
    return mosquitto_publish(m_mosq, mid, topic.constData(), int(payload.size()), payload.constData(), qos, retain)
           == MOSQ_ERR_SUCCESS;
}

bool TBrokerLink::Subscribe(const char *filter, int qos)
{
    return m_mosq && m_connected && mosquitto_subscribe(m_mosq, nullptr, filter, qos) == MOSQ_ERR_SUCCESS;
}

bool TBrokerLink::Busy() const
{
    return m_mosq && mosquitto_want_write(m_mosq);
}

void TBrokerLink::report(TLinkState state, TLinkFault fault, const QString &text)
{
    m_client.StateChanged(TLinkStatus{state, fault, text});
}

void TBrokerLink::run()
{
    while (!m_stop.load(std::memory_order_relaxed)) {
        // An attempt is made only when no connection object exists and the back-off has passed;
        // m_nextAttempt starts at 0, so the first attempt is made at once.
        if (!m_mosq && now() >= m_nextAttempt)
            attempt();
        if (!m_mosq) {
            // Without a connection the client still ticks with connected false, and the thread
            // sleeps TickMs in place of waiting on a socket.
            m_client.Tick(*this, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(m_tuning.TickMs));
            continue;
        }
        // errno is cleared before the call and read right after it, so failed gets this call's
        // error, not an older one.
        errno = 0;
        // Waits up to TickMs on the socket and runs the callbacks (onConnect, onPublish,
        // onMessage) on this thread before returning.
        const int rc = mosquitto_loop(m_mosq, m_tuning.TickMs, 1);
        const int error = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
            failed(rc, error);
            continue;
        }
        // onConnect only sets a flag; the switch to connected is made here, after the loop
        // returns, so LinkUp publishes and subscribes outside the library's callback. Resetting
        // m_failures restarts the back-off from its first step.
        if (m_justConnected) {
            m_justConnected = false;
            m_connected = true;
            m_failures = 0;
            mosquitto_log_callback_set(m_mosq, nullptr);   // the library formats every line it logs
            report(TLinkState::Connected, TLinkFault::None,
                   QStringLiteral("connected to %1").arg(m_settings.Address.HostText()));
            m_client.LinkUp(*this);
        } else if (!m_connected && now() - m_attemptAt > m_tuning.ConnectTimeoutMs) {
            fail(TLinkFault::Silent, QStringLiteral("%1 did not answer within %2 s")
                                         .arg(m_settings.Address.HostText(), seconds(m_tuning.ConnectTimeoutMs)));
            continue;
        }
        m_client.Tick(*this, m_connected);
    }

    // Closing lets the client queue its last messages; the loop then runs until none is unsettled
    // and nothing waits to be written, the deadline passes, or a loop call fails.
    if (m_mosq && m_connected) {
        m_client.Closing(*this);
        const int64_t deadline = now() + m_tuning.StopFlushMs;
        bool broken = false;
        while ((m_client.Unsettled() || Busy()) && now() < deadline && !broken)
            broken = mosquitto_loop(m_mosq, m_tuning.TickMs, 1) != MOSQ_ERR_SUCCESS;
        // a clean disconnect discards the will: only when the last words went out
        close(!broken && !m_client.Unsettled() && !Busy());
    } else {
        close(false);
    }
}

void TBrokerLink::attempt()
{
    m_attemptAt = now();
    m_connack = -1;
    m_tlsError.clear();
    // A clean session; this is the user data through which the static callbacks find the link.
    m_mosq = mosquitto_new(m_clientId.constData(), true, this);
    if (!m_mosq) {
        fail(TLinkFault::Protocol, QStringLiteral("no memory for a connection"));
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_mosq, onConnect);
    mosquitto_disconnect_callback_set(m_mosq, onDisconnect);
    mosquitto_publish_callback_set(m_mosq, onPublish);
    mosquitto_message_callback_set(m_mosq, onMessage);
    mosquitto_log_callback_set(m_mosq, onLog);
    // The will goes at QoS 1 and retained, so a watcher subscribing later still finds it.
    if (!m_willTopic.isEmpty())
        mosquitto_will_set(m_mosq, m_willTopic.constData(), int(m_willPayload.size()), m_willPayload.constData(), 1,
                           true);
    const TBrokerAddress &address = m_settings.Address;
    if (!address.User.isEmpty())
        mosquitto_username_pw_set(m_mosq, address.User.toUtf8().constData(),
                                  m_settings.HasPassword ? m_settings.Password.constData() : nullptr);
    if (address.Tls) {
        if (!m_settings.CaFile.isEmpty()) {
            const QByteArray ca = m_settings.CaFile.toLocal8Bit();
            if (mosquitto_tls_set(m_mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
                fail(TLinkFault::CaFile, QStringLiteral("cannot use the CA file %1").arg(m_settings.CaFile));
                return;
            }
        } else {
            // Without a CA file the operating system's certificate store verifies the broker.
            mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        }
    }
    report(TLinkState::Connecting, TLinkFault::None, QStringLiteral("connecting to %1").arg(address.HostText()));
    errno = 0;
    // Returns without waiting for the broker; the outcome arrives through mosquitto_loop and
    // onConnect.
    const int rc = mosquitto_connect_async(m_mosq, address.Host.toUtf8().constData(), address.Port,
                                           m_tuning.KeepaliveSeconds);
    const int error = errno;
    if (rc != MOSQ_ERR_SUCCESS)
        failed(rc, error);
}

void TBrokerLink::failed(int rc, int error)
{
    const QString host = m_settings.Address.HostText();
    switch (rc) {
    case MOSQ_ERR_CONN_REFUSED:
        // Only codes 4 and 5 count as refused credentials; any other refusal is reported with the
        // library's text for the code.
        if (m_connack == kConnackBadUserOrPassword || m_connack == kConnackNotAuthorised) {
            fail(TLinkFault::Refused, m_settings.Address.User.isEmpty()
                                          ? QStringLiteral("%1 refused a connection without user name and password").arg(host)
                                          : QStringLiteral("%1 refused the user name or password").arg(host));
        } else {
            fail(TLinkFault::Protocol,
                 QStringLiteral("%1 refused the connection: %2").arg(host, QString::fromUtf8(mosquitto_connack_string(m_connack))));
        }
        return;
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        // m_tlsError is the first error line onLog kept during this attempt; a mention of "host
        // name" selects the mismatch message.
        fail(TLinkFault::Certificate, m_tlsError.contains(QLatin1String("host name"))
                                          ? QStringLiteral("the certificate of %1 is not for host %2").arg(host, m_settings.Address.Host)
                                          : QStringLiteral("the certificate of %1 was not accepted (%2)")
                                                .arg(host, m_tlsError.isEmpty() ? QStringLiteral("TLS error") : m_tlsError));
        return;
    case MOSQ_ERR_EAI:
        fail(TLinkFault::UnknownHost, QStringLiteral("cannot look up the host %1").arg(m_settings.Address.Host));
        return;
    case MOSQ_ERR_KEEPALIVE:
        fail(TLinkFault::Silent, QStringLiteral("%1 stopped answering").arg(host));
        return;
    case MOSQ_ERR_ERRNO:
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        // The same codes mean a lost connection once connected and an unreachable broker before
        // that, with the system's error text when errno was set.
        if (m_connected)
            fail(TLinkFault::Lost, QStringLiteral("the connection to %1 was lost").arg(host));
        else
            fail(TLinkFault::Unreachable, QStringLiteral("%1 unreachable (%2)")
                                              .arg(host, error ? QString::fromLocal8Bit(std::strerror(error))
                                                               : QStringLiteral("no answer")));
        return;
    default:
        fail(TLinkFault::Protocol, QStringLiteral("%1: %2").arg(host, QString::fromUtf8(mosquitto_strerror(rc))));
        return;
    }
}

void TBrokerLink::fail(TLinkFault fault, const QString &why)
{
    // Closes without a clean disconnect, tells the client so it sends unacknowledged messages
    // again, and sets the next attempt from the count of failures in a row and a random fraction
    // from 0 to 1.
    close(false);
    m_client.LinkDown();
    ++m_failures;
    const int delay = RetryDelayMs(m_failures, QRandomGenerator::global()->generateDouble());
    m_nextAttempt = now() + delay;
    report(TLinkState::NotConnected, fault, QStringLiteral("not connected: %1; next try in %2 s").arg(why, seconds(delay)));
}

void TBrokerLink::close(bool clean)
{
    // A no-op without a connection object, so fail and the end of run may both call it.
    if (!m_mosq)
        return;
    if (clean) {
        // One loop with a zero timeout pushes the DISCONNECT packet out before the connection
        // object is destroyed.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop(m_mosq, 0, 1);
    }
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    // Both flags are cleared so the next attempt starts not connected.
    m_connected = false;
    m_justConnected = false;
}

void TBrokerLink::onConnect(mosquitto *, void *self, int rc)
{
    auto *link = static_cast<TBrokerLink *>(self);
    link->m_connack = rc;
    // Only code 0 is accepted; any other code stays in m_connack for failed to read when the loop
    // returns MOSQ_ERR_CONN_REFUSED.
    link->m_justConnected = rc == 0;
}

void TBrokerLink::onDisconnect(mosquitto *, void *, int)
{
    // the loop's return code says why
}

void TBrokerLink::onPublish(mosquitto *, void *self, int mid)
{
    // With QoS 1 this comes when the broker acknowledges the message with this id.
    static_cast<TBrokerLink *>(self)->m_client.Acknowledged(mid);
}

void TBrokerLink::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    // The views point into the library's message, which lasts only for this call: the client
    // copies what it keeps.
    static_cast<TBrokerLink *>(self)->m_client.Received(
        QByteArrayView(message->topic),
        QByteArrayView(static_cast<const char *>(message->payload), message->payloadlen));
}

void TBrokerLink::onLog(mosquitto *, void *self, int level, const char *text)
{
    auto *link = static_cast<TBrokerLink *>(self);
    // Only the first error-level line of an attempt is kept; attempt clears m_tlsError before each
    // new try.
    if (level != MOSQ_LOG_ERR || !link->m_tlsError.isEmpty())
        return;
    // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
    QString line = QString::fromUtf8(text).trimmed();
    // Keeps what follows the last "::", then drops a leading "Error: " and a final '.': the line
    // above gives "certificate verify failed".
    const qsizetype colon = line.lastIndexOf(QLatin1String("::"));
    if (colon >= 0)
        line = line.mid(colon + 2);
    if (line.startsWith(QLatin1String("Error: ")))
        line = line.mid(7);
    if (line.endsWith(u'.'))
        line.chop(1);
    link->m_tlsError = line;
}
