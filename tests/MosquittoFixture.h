// A real mosquitto broker (Debian's package) on a free loopback port, with a configuration the
// test writes: anonymous, with passwords, or with TLS over certificates made here with openssl
// (a CA, a server certificate for 127.0.0.1 and localhost, and a second CA that signed nothing
// of it). It can be stopped, restarted on the same port, frozen (SIGSTOP) and thawed. Also a raw
// subscriber and publisher over libmosquitto that sees the flags of each message.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtTest>

#include <mosquitto.h>

#include <arpa/inet.h>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

// The user name and password that mosquitto_passwd writes into the broker's password file in the
// Passwords and Tls modes. A client of such a broker must send this pair, because anonymous access
// is turned off there.
constexpr const char *kBrokerUser = "bench3";
constexpr const char *kBrokerPassword = "s3cret pass";

// Runs a tool of the system to its end; false (and the test's message) when it failed.
inline bool runSystemTool(const QString &program, const QStringList &args, QString *why)
{
    // Success needs all three: the process ended within 30 s, it exited normally rather than by a
    // signal, and its exit code is 0. A program that cannot be started also makes waitForFinished
    // return false, so it takes the failure branch. why is written on failure, so it must point
    // somewhere.
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

// A loopback port nobody listens on at the moment.
inline int freeLoopbackPort()
{
    // Binding to port 0 on loopback lets the kernel choose an unused port, which getsockname then
    // reports. The socket is closed before returning, so the port is only known to be free at that
    // moment. 0 comes back when bind or getsockname fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool portAccepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// One broker process per object. start writes the files into a folder and launches; restart, stop,
// freeze and thaw then act on that same process. The destructor calls stop, so a broker never
// outlives the test's object.
class MosquittoBroker
{
public:
    enum Mode { Plain, Passwords, Tls };

    ~MosquittoBroker() { stop(); }

    // Writes the configuration (and the passwords or certificates) into folder, then starts.
    // port: 0 for a free one.
    bool start(Mode mode, const QString &folder, bool persistent = false, int port = 0)
    {
        m_folder = folder;
        // A nonzero port is used as given, so a later start can reuse a port the test already
        // knows; 0 asks freeLoopbackPort for one.
        m_port = port ? port : freeLoopbackPort();
        // Only the two sbin folders given are searched, because findExecutable with a list of
        // paths does not consult PATH.
        m_program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                                   {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        if (m_program.isEmpty()) {
            m_why = QStringLiteral("no mosquitto (Debian package: mosquitto)");
            return false;
        }
        // The broker is told to run as the test's own user so that it can read and write the files
        // in folder. When getpwuid finds no entry, root is written instead.
        const passwd *user = getpwuid(getuid());
        QByteArray config = "listener " + QByteArray::number(m_port) + " 127.0.0.1\n"
                            "log_dest file " + path("broker.log").toLocal8Bit() + "\n"
                            "log_type all\n"
                            "user " + QByteArray(user ? user->pw_name : "root") + "\n";
        // With persistence the broker keeps its state in folder, and stop waits for it to end.
        // After restart a persistent RawClient can therefore find its subscriptions and held QoS 1
        // messages again.
        if (persistent)
            config += "persistence true\npersistence_location " + path("").toLocal8Bit() + "/\n";
        if (mode == Plain) {
            config += "allow_anonymous true\n";
        } else {
            // -c creates the password file afresh and -b takes the password from the command line.
            // Tls mode also passes through here, so a TLS broker requires the user and password as
            // well.
            if (!runSystemTool(QStringLiteral("mosquitto_passwd"),
                               {QStringLiteral("-c"), QStringLiteral("-b"), path("passwords"),
                                QLatin1String(kBrokerUser), QLatin1String(kBrokerPassword)},
                               &m_why))
                return false;
            config += "allow_anonymous false\npassword_file " + path("passwords").toLocal8Bit() + "\n";
        }
        if (mode == Tls) {
            // The three files turn the same listener into a TLS listener: clients must trust
            // ca.crt, and the broker presents server.crt with its key.
            if (!makeCertificates())
                return false;
            config += "cafile " + caFile().toLocal8Bit() + "\ncertfile " + path("server.crt").toLocal8Bit()
                      + "\nkeyfile " + path("server.key").toLocal8Bit() + "\n";
        }
        QFile file(path("mosquitto.conf"));
        // A short write counts as a failure too, so the broker is never started from part of the
        // configuration.
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
            m_why = QStringLiteral("cannot write the broker's configuration");
            return false;
        }
        file.close();
        return launch();
    }

    // Starts the broker again on the same port, with the same configuration.
    bool restart() { return launch(); }

    // SIGTERM, and waits for the end (a persistent broker saves its sessions).
    void stop()
    {
        // Returns at once when the broker never started or has already ended, which lets the
        // destructor call this after an explicit stop.
        if (m_process.state() == QProcess::NotRunning)
            return;
        // A stopped process cannot act on SIGTERM. It is continued first; otherwise the wait would
        // run out and the broker would be killed without saving its sessions.
        thaw();
        m_process.terminate();
        // Waits up to 5 s for the ordinary end, then sends SIGKILL and waits up to 5 s more.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // SIGSTOP halts the broker without closing its sockets: clients stay connected but get no
    // answers until thaw sends SIGCONT.
    void freeze() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    int port() const { return m_port; }
    QString why() const { return m_why; }
    QString path(const char *name) const { return QDir(m_folder).filePath(QLatin1String(name)); }
    QString caFile() const { return path("ca.crt"); }
    QString otherCaFile() const { return path("other-ca.crt"); }
    // The log the configuration asks for with log_type all; empty when the file does not exist
    // yet.
    QByteArray log() const
    {
        QFile file(path("broker.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    qint64 pid() const { return m_process.processId(); }

private:
    // Reuses the configuration file written by start, and with it m_port, so restart binds the
    // same port. Success means the port accepts connections, not merely that the process started.
    bool launch()
    {
        m_process.setProgram(m_program);
        m_process.setArguments({QStringLiteral("-c"), path("mosquitto.conf")});
        // it says what it does in its log file
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            m_why = QStringLiteral("mosquitto did not start");
            return false;
        }
        // Polls every 20 ms for up to 10 s. A broker that exits early ends the loop at once, and
        // the failure text then carries the broker's own log.
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (portAccepts(m_port))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                break;
            QThread::msleep(20);
        }
        m_why = QStringLiteral("mosquitto does not listen on port %1: %2").arg(m_port).arg(QString::fromLocal8Bit(log()));
        return false;
    }

    // Every key is a P-256 EC key without a passphrase (-nodes), so the broker loads it
    // unattended. The loop makes two self-signed CAs, but only ca signs the server certificate, so
    // a client that trusts only other-ca fails verification. server.ext adds the subjectAltName
    // that lets a client verify the certificate against either localhost or 127.0.0.1. All
    // certificates are valid for 2 days.
    bool makeCertificates()
    {
        const QString openssl = QStringLiteral("openssl");
        const QStringList key = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n") < 0)
            return false;
        ext.close();
        for (const char *ca : {"ca", "other-ca"}) {
            if (!runSystemTool(openssl,
                               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key
                                   + QStringList{QStringLiteral("-keyout"), path(ca) + QStringLiteral(".key"),
                                                 QStringLiteral("-out"), path(ca) + QStringLiteral(".crt"),
                                                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                                 QStringLiteral("/CN=rotavolt test ") + QLatin1String(ca)},
                               &m_why))
                return false;
        }
        // The server key and signing request are made first, then x509 -req signs the request with
        // ca. -CAcreateserial creates the serial file that this first signing needs. && skips the
        // signing once the request failed, leaving m_why with that first message.
        return runSystemTool(openssl,
                             QStringList{QStringLiteral("req")} + key
                                 + QStringList{QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"),
                                               path("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                             &m_why)
               && runSystemTool(openssl,
                                {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("server.csr"),
                                 QStringLiteral("-CA"), path("ca.crt"), QStringLiteral("-CAkey"), path("ca.key"),
                                 QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path("server.crt"),
                                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                                 path("server.ext")},
                                &m_why);
    }

    QString m_folder;
    QString m_program;
    QString m_why;
    int m_port = 0;
    QProcess m_process;
};

// A message as a raw client received it, with its flags.
struct RawMessage
{
    QByteArray Topic;
    QByteArray Payload;
    // The QoS as delivered, which in MQTT is the lower of the publish and subscription QoS.
    // Retained is set when the broker delivered a stored retained message.
    int Qos = 0;
    bool Retained = false;
};

// A plain libmosquitto client on a thread of the library's: subscribes, publishes whatever a
// test wants (hostile messages too), and keeps what arrives.
class RawClient
{
public:
    // persistent: the broker keeps this client's subscriptions and QoS 1 messages while it is away.
    explicit RawClient(const char *id = nullptr, bool persistent = false)
    {
        mosquitto_lib_init();
        // clean_session is the inverse of persistent. this is passed as user data so that the
        // capture-free callbacks below can reach the client.
        m_mosq = mosquitto_new(id, !persistent, this);
        // The callbacks run on the library's network thread started by mosquitto_loop_start. That
        // is why the fields they touch are atomics or guarded by m_mutex. rc 0 means the broker
        // accepted the connection.
        mosquitto_connect_callback_set(m_mosq, [](mosquitto *, void *self, int rc) {
            static_cast<RawClient *>(self)->m_connected = rc == 0;
        });
        // Each SUBACK adds one; subscribe compares the count with its value before the request.
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto *, void *self, int, int, const int *) {
            ++static_cast<RawClient *>(self)->m_subscribed;
        });
        // The payload is copied with its length, so binary payloads containing zero bytes are kept
        // whole. The topic is read as a C string.
        mosquitto_message_callback_set(m_mosq, [](mosquitto *, void *self, const mosquitto_message *m) {
            auto *client = static_cast<RawClient *>(self);
            const std::lock_guard<std::mutex> lock(client->m_mutex);
            client->m_messages.push_back(RawMessage{QByteArray(m->topic),
                                                    QByteArray(static_cast<const char *>(m->payload), m->payloadlen),
                                                    m->qos, m->retain});
        });
    }
    ~RawClient()
    {
        // Disconnecting first lets mosquitto_loop_stop with force false wait for the network
        // thread to end by itself.
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }

    bool connect(int port)
    {
        m_connected = false;
        if (mosquitto_connect(m_mosq, "127.0.0.1", port, 5) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(m_mosq) != 0)
            return false;
        // True only when a CONNACK with code 0 arrives within 10 s. A refused connection, such as
        // one with wrong credentials, leaves m_connected false until the wait runs out.
        return waitFor([this] { return m_connected.load(); });
    }
    // Subscribes and waits for the broker's answer.
    bool subscribe(const char *filter, int qos = 1)
    {
        // Any SUBACK after this point counts; acknowledgements are not matched to message ids.
        const int before = m_subscribed;
        return mosquitto_subscribe(m_mosq, nullptr, filter, qos) == MOSQ_ERR_SUCCESS
               && waitFor([this, before] { return m_subscribed > before; });
    }
    // True once the library has queued the message. Delivery at QoS 1 and above is then carried
    // out by the network thread.
    bool publish(const QByteArray &topic, const QByteArray &payload, int qos = 1, bool retain = false)
    {
        return mosquitto_publish(m_mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), qos,
                                 retain)
               == MOSQ_ERR_SUCCESS;
    }
    QVector<RawMessage> messages()
    {
        // A copy is returned under the lock, so callers can iterate while the callback keeps
        // appending.
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // Compares exact topic bytes; no wildcard matching.
    QVector<RawMessage> on(const QByteArray &topic)
    {
        QVector<RawMessage> found;
        for (const RawMessage &m : messages()) {
            if (m.Topic == topic)
                found << m;
        }
        return found;
    }
    // Waits (running the test's event loop) until n messages of topic have come.
    bool waitForMessages(const QByteArray &topic, int n, int ms = 10000)
    {
        return waitFor([&] { return on(topic).size() >= n; }, ms);
    }

    // Runs the test thread's events between checks, so objects living in that thread keep working
    // while the test waits. Returns true at once when done already holds, even with ms 0.
    template <typename F>
    static bool waitFor(F done, int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }

private:
    mosquitto *m_mosq = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_subscribed{0};
    std::mutex m_mutex;
    QVector<RawMessage> m_messages;
};
