// The publisher and the watchers against a real mosquitto broker on a loopback port: the topic
// contract on the wire (QoS, retained), the last will when a publishing process is killed,
// events kept through a broker restart, TLS with a wrong password or certificate, a watcher that
// only listens, hostile messages ignored and counted, and callers that never wait while the
// broker is frozen.
#include "mqtt/BenchPublisher.h"
#include "mqtt/BenchWatcher.h"
#include "mqtt/FleetWatcher.h"
#include "mqtt/MessageText.h"
#include "mqtt/Topics.h"
#include "MosquittoFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <csignal>

// Lets TLinkFault serve as a test data column, and lets TLinkStatus be taken out of the QVariant
// arguments a QSignalSpy records for LinkChanged.
Q_DECLARE_METATYPE(TLinkFault)
Q_DECLARE_METATYPE(TLinkStatus)

namespace {

// The shortest keepalive the library takes, so that a frozen broker is given up within 10 s.
TLinkTuning quickLink()
{
    TLinkTuning tuning;
    tuning.KeepaliveSeconds = 5;
    // Bounds a single connect attempt at 3 s, so the tests that wait on the first verdict are not
    // held up long.
    tuning.ConnectTimeoutMs = 3000;
    return tuning;
}

TPublishTuning quickPublish()
{
    TPublishTuning tuning;
    // Publishers get the same link tuning as watchers; every other publish setting keeps its
    // default.
    tuning.Link = quickLink();
    return tuning;
}

// Plain settings with no TLS: loopback by IP address, the broker's port, and the bench name that
// every topic of this publisher or watcher is built on.
TBrokerSettings plainSettings(const MosquittoBroker &broker, const QString &bench)
{
    TBrokerSettings settings;
    settings.Address.Host = QStringLiteral("127.0.0.1");
    settings.Address.Port = broker.port();
    settings.Address.Bench = bench;
    return settings;
}

// Each line carries RPM and V. EpochMs is a fixed base plus ms, so lines made with rising ms are
// also in time order.
TBenchLine line(int64_t ms, double rpm, int setPoint)
{
    TBenchLine l;
    l.EpochMs = 1797000000000 + ms;
    l.UtcOffsetSeconds = 3600;
    l.ElapsedMs = ms;
    l.Readings.Value[chR] = rpm;
    l.Readings.Present[chR] = true;
    l.Readings.Value[chV] = 12.4;
    l.Readings.Present[chV] = true;
    l.Setpoint = setPoint;
    return l;
}

// The set-point is fixed at 40; the detail is what tells the events apart after a restart.
TBenchEvent benchEvent(TRecordEvent kind, int64_t ms, const QByteArray &detail)
{
    TBenchEvent e;
    e.EpochMs = 1797000000000 + ms;
    e.UtcOffsetSeconds = 3600;
    e.ElapsedMs = ms;
    e.Event = kind;
    e.Setpoint = 40;
    e.Detail = detail;
    return e;
}

bool waitForState(TBenchPublisher &publisher, TLinkState state, int ms = 15000)
{
    // Polls the link state. On timeout the link's own text is logged, so a failing run shows why
    // it never reached the state.
    const bool reached = RawClient::waitFor([&] { return publisher.Link().State == state; }, ms);
    if (!reached)
        qWarning("the publisher's link: %s", qPrintable(publisher.Link().Text));
    return reached;
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    // QVERIFY and QCOMPARE in a void helper record the failure but return only from writeFile; the
    // caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// How many times the broker's log says it received a PUBLISH on topic.
int publishesLogged(const MosquittoBroker &broker, const QByteArray &topic)
{
    // For example, a log that quotes 'rotavolt/b-down/events' once gives 1.
    return int(broker.log().count("'" + topic + "'"));
}

} // namespace

class TestMqttBroker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contractOnTheWire();
    void lastWillWhenKilled();
    void eventsKeptThroughRestart();
    void brokerDownAtStart();
    void tls_data();
    void tls();
    void watcherOnlyListens();
    void hostileMessagesIgnored();
    void callersNeverWaitOnFrozenBroker();
    void fleet();

private:
    // init recreates both before every test, so each test has its own broker, port and directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
};

void TestMqttBroker::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_broker = std::make_unique<MosquittoBroker>();
}

void TestMqttBroker::cleanup()
{
    // The broker goes first, so it is stopped before the directory holding its files is removed.
    m_broker.reset();
    m_dir.reset();
}

void TestMqttBroker::contractOnTheWire()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    RawClient live;
    // The raw client subscribes to the whole tree at QoS 1 before the publisher exists, so it sees
    // the first status as well as the last.
    QVERIFY(live.connect(m_broker->port()));
    QVERIFY(live.subscribe("rotavolt/#", 1));

    const QVector<TBenchLine> lines = {line(0, 600, 0), line(13, 601.5, 20), line(27, 1e-05, 99)};
    const QVector<TBenchEvent> events = {benchEvent(TRecordEvent::Start, 0, "COM1 19200 8N1 multi-field"),
                                         benchEvent(TRecordEvent::DeviceLost, 2986, "COM1: /dev/ttyUSB0 went away"),
                                         benchEvent(TRecordEvent::Limit, 3000, "C 92.5 above max 90")};
    TBenchStatus status;
    status.Port = QStringLiteral("COM1");
    status.PortOpen = true;
    status.Program = QStringLiteral("steps.txt");
    status.Step = 2;
    {
        // The publisher lives only in this block. Leaving the block destroys it, and the offline
        // status it sends is checked right after.
        TBenchPublisher publisher(plainSettings(*m_broker, QStringLiteral("b1")), quickPublish());
        // Status is called before the link is up. The first status received must equal it, so it
        // is held and sent once connected.
        publisher.Status(status);
        QVERIFY(waitForState(publisher, TLinkState::Connected));
        for (const TBenchLine &l : lines)
            publisher.Line(l);
        for (const TBenchEvent &e : events)
            publisher.Event(e);
        // LinesSent counts lines, not messages, so it must reach 3 however the lines were batched.
        QVERIFY(RawClient::waitFor([&] { return publisher.Counts().LinesSent == quint64(lines.size()); }));
        QVERIFY(live.waitForMessages("rotavolt/b1/events", events.size()));
        QVERIFY(live.waitForMessages("rotavolt/b1/status", 1));
        QVERIFY(RawClient::waitFor([&] { return publisher.Counts().EventsSent == quint64(events.size()); }));
    }

    const QByteArray offline = R"({"bench":"b1","state":"offline"})";
    QVERIFY(RawClient::waitFor([&] {   // the last word, after every line
        const QVector<RawMessage> s = live.on("rotavolt/b1/status");
        return !s.isEmpty() && s.last().Payload == offline;
    }));

    // lines go out in batches (those taken within 75 ms): each message holds the next ones, in order
    TMessageWriter writer(QStringLiteral("b1"));
    // For example, three lines may arrive as one message of three or as 2 + 1. Either way next
    // goes from 0 to 3, and each payload equals the writer's text for that slice, which proves the
    // order and that no line is lost.
    const QVector<RawMessage> readings = live.on("rotavolt/b1/readings");
    int next = 0;
    for (const RawMessage &message : readings) {
        const TMessageRead read = ReadBenchMessage(message.Topic, message.Payload);
        QVERIFY2(read.Ok(), qPrintable(read.Why));
        const int n = int(read.Message.Lines.size());
        QVERIFY(next + n <= lines.size());
        QCOMPARE(message.Payload, writer.Lines(&lines[next], n));
        // Readings go out at QoS 0.
        QCOMPARE(message.Qos, 0);
        next += n;
    }
    QCOMPARE(next, lines.size());
    const QVector<RawMessage> sent = live.on("rotavolt/b1/events");
    QCOMPARE(sent.size(), events.size());
    // Each event is its own message at QoS 1, in the order sent.
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(sent[i].Payload, writer.Event(events[i]));
        QCOMPARE(sent[i].Qos, 1);
    }
    // the status went out first online, and offline when the publisher stopped; both retained
    const QVector<RawMessage> statuses = live.on("rotavolt/b1/status");
    // At least the online status and then the offline one; more online statuses may come between
    // them.
    QVERIFY(statuses.size() >= 2);
    const TMessageRead first = ReadBenchMessage(statuses.first().Topic, statuses.first().Payload);
    QVERIFY2(first.Ok(), qPrintable(first.Why));
    QVERIFY(first.Message.Status.Online);
    QCOMPARE(first.Message.Status.Status, status);
    QCOMPARE(statuses.last().Payload, QByteArray(R"({"bench":"b1","state":"offline"})"));

    // A subscriber that connects after the publisher is gone gets only what the broker retained:
    // the offline status, flagged Retained, and no readings or events.
    RawClient later;
    QVERIFY(later.connect(m_broker->port()));
    QVERIFY(later.subscribe("rotavolt/b1/#", 1));
    QVERIFY(later.waitForMessages("rotavolt/b1/status", 1));
    QCOMPARE(later.on("rotavolt/b1/status").first().Retained, true);
    QCOMPARE(later.on("rotavolt/b1/status").first().Payload, QByteArray(R"({"bench":"b1","state":"offline"})"));
    QVERIFY(later.on("rotavolt/b1/readings").isEmpty());   // readings and events are not kept
    QVERIFY(later.on("rotavolt/b1/events").isEmpty());
}

void TestMqttBroker::lastWillWhenKilled()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    // The helper process reads its settings from publish.ini in the directory it is given. The url
    // names host, port and the bench b-will.
    writeFile(m_dir->filePath("publish.ini"),
              QStringLiteral("url=mqtt://127.0.0.1:%1/b-will\n").arg(m_broker->port()).toUtf8());
    QProcess helper;
    helper.start(QStringLiteral(MQTT_PUBLISHER_HELPER), {m_dir->path()});
    QVERIFY(helper.waitForStarted());
    // Waits for "connected to" on the helper's standard output; on failure its standard error goes
    // into the message.
    QVERIFY2(RawClient::waitFor([&] { return helper.readAllStandardOutput().contains("connected to"); }),
             qPrintable(QString::fromLocal8Bit(helper.readAllStandardError())));

    TBenchWatcher watcher(plainSettings(*m_broker, QStringLiteral("b-will")), quickLink());
    QSignalSpy lines(&watcher, &TBenchWatcher::LinesReceived);
    // Online, then at least one batch of lines, proves the helper is publishing before it is
    // killed.
    QVERIFY(RawClient::waitFor([&] { return watcher.Freshness().State == TFreshnessState::Online; }));
    QVERIFY(lines.wait(5000));
    // under load a batch of lines can come before the status: it comes within a heartbeat
    QVERIFY(RawClient::waitFor([&] { return watcher.Status().Online; }));
    QCOMPARE(watcher.Status().Status.Port, QStringLiteral("COM1"));
    QCOMPARE(watcher.Status().Status.PortOpen, true);

    ::kill(pid_t(helper.processId()), SIGKILL);
    helper.waitForFinished();
    QVERIFY(RawClient::waitFor([&] { return watcher.Freshness().State == TFreshnessState::Offline; }));
    QCOMPARE(watcher.Freshness().Text, QStringLiteral("offline"));
    QCOMPARE(watcher.Status().Online, false);
    // The will's payload must read as a valid status: nothing was ignored.
    QCOMPARE(watcher.Ignored(), quint64(0));

    // and one that starts watching later finds the bench offline, retained
    TBenchWatcher later(plainSettings(*m_broker, QStringLiteral("b-will")), quickLink());
    QVERIFY(RawClient::waitFor([&] { return later.Freshness().State == TFreshnessState::Offline; }));
}

void TestMqttBroker::eventsKeptThroughRestart()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path(), true), qPrintable(m_broker->why()));
    // a subscriber whose session the broker keeps across its restart
    RawClient subscriber("rotavolt-test-subscriber", true);
    QVERIFY(subscriber.connect(m_broker->port()));
    QVERIFY(subscriber.subscribe("rotavolt/b-re/events", 1));

    TBenchPublisher publisher(plainSettings(*m_broker, QStringLiteral("b-re")), quickPublish());
    // Records every LinkChanged, so the Lost fault told during the outage can be found later.
    QSignalSpy states(&publisher, &TBenchPublisher::LinkChanged);
    QVERIFY(waitForState(publisher, TLinkState::Connected));
    publisher.Event(benchEvent(TRecordEvent::Start, 0, "event 1"));
    QVERIFY(subscriber.waitForMessages("rotavolt/b-re/events", 1));

    m_broker->stop();
    // The publisher must notice the outage before the calls below, so that they are counted as
    // waiting or dropped, not sent.
    QVERIFY(waitForState(publisher, TLinkState::NotConnected));
    for (int i = 2; i <= 6; ++i)
        publisher.Event(benchEvent(TRecordEvent::Step, i, "event " + QByteArray::number(i)));
    for (int i = 0; i < 50; ++i)
        publisher.Line(line(i, 600, 20));
    // The five events are held for later while all 50 lines are dropped: events wait out an
    // outage, lines do not.
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().EventsWaiting == 5; }));
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().LinesDropped == 50; }));

    QVERIFY2(m_broker->restart(), qPrintable(m_broker->why()));
    // Reconnecting after the restart can take several retries, so the wait is 30 s instead of the
    // default 15 s.
    QVERIFY(waitForState(publisher, TLinkState::Connected, 30000));
    QVERIFY(subscriber.waitForMessages("rotavolt/b-re/events", 6, 20000));
    const QVector<RawMessage> got = subscriber.on("rotavolt/b-re/events");
    // Detail "event i" in position i - 1 shows that the event sent before the stop and the five
    // sent during it all arrived, in order.
    for (int i = 1; i <= 6; ++i) {
        const TMessageRead read = ReadBenchMessage(got[i - 1].Topic, got[i - 1].Payload);
        QVERIFY2(read.Ok(), qPrintable(read.Why));
        QCOMPARE(read.Message.Event.Detail, "event " + QByteArray::number(i));
    }
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().EventsSent == 6; }));
    QCOMPARE(publisher.Counts().EventsWaiting, quint64(0));
    QCOMPARE(publisher.Counts().EventsDropped, quint64(0));
    // the outage was told, with its reason
    bool toldLost = false;
    // Scans every recorded LinkChanged for a NotConnected status whose fault is Lost.
    for (const QList<QVariant> &args : states) {
        const TLinkStatus status = args.at(0).value<TLinkStatus>();
        toldLost = toldLost || (status.State == TLinkState::NotConnected && status.Fault == TLinkFault::Lost);
    }
    QVERIFY(toldLost);
}

void TestMqttBroker::brokerDownAtStart()
{
    // Nothing listens on this port yet, so every connect attempt is refused.
    const int port = freeLoopbackPort();
    TBrokerSettings settings;
    settings.Address.Host = QStringLiteral("127.0.0.1");
    settings.Address.Port = port;
    settings.Address.Bench = QStringLiteral("b-down");
    TBenchPublisher publisher(settings, quickPublish());
    publisher.Event(benchEvent(TRecordEvent::Start, 0, "before the broker"));
    publisher.Line(line(0, 600, 20));
    QVERIFY(RawClient::waitFor([&] { return publisher.Link().Fault == TLinkFault::Unreachable; }));
    // The text names host and port, the system's reason and the retry delay of 1 s.
    QCOMPARE(publisher.Link().Text,
             QStringLiteral("not connected: 127.0.0.1:%1 unreachable (Connection refused); next try in 1 s").arg(port));
    // the line is counted when the publishing thread takes it, which under load can be after
    // the first failure is told
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().LinesDropped == 1; }));

    // The broker starts later on that very port, so the publisher's retries reach it without new
    // settings.
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path(), false, port), qPrintable(m_broker->why()));
    QVERIFY(waitForState(publisher, TLinkState::Connected, 30000));
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().EventsSent == 1; }));
    // The broker's log shows one PUBLISH on the events topic: the event waiting since before the
    // broker existed was sent exactly once.
    QCOMPARE(publishesLogged(*m_broker, "rotavolt/b-down/events"), 1);
}

void TestMqttBroker::tls_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("otherCa");
    QTest::addColumn<int>("state");
    QTest::addColumn<TLinkFault>("fault");
    QTest::addColumn<QString>("text");   // %1: host and port
    QTest::newRow("user, password and CA") << kBrokerUser << QByteArray(kBrokerPassword) << false
                                           << int(TLinkState::Connected) << TLinkFault::None << "connected to %1";
    QTest::newRow("wrong password") << kBrokerUser << QByteArray("guess") << false << int(TLinkState::NotConnected)
                                    << TLinkFault::Refused
                                    << "not connected: %1 refused the user name or password; next try in 1 s";
    // Empty user and empty password: HasPassword becomes false, so the publisher offers no
    // credentials at all.
    QTest::newRow("no user") << "" << QByteArray() << false << int(TLinkState::NotConnected) << TLinkFault::Refused
                             << "not connected: %1 refused a connection without user name and password; next try in 1 s";
    QTest::newRow("certificate of another CA")
        << kBrokerUser << QByteArray(kBrokerPassword) << true << int(TLinkState::NotConnected)
        << TLinkFault::Certificate
        << "not connected: the certificate of %1 was not accepted (certificate verify failed); next try in 1 s";
}

void TestMqttBroker::tls()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, password);
    QFETCH(bool, otherCa);
    QFETCH(int, state);
    QFETCH(TLinkFault, fault);
    QFETCH(QString, text);
    QVERIFY2(m_broker->start(MosquittoBroker::Tls, m_dir->path()), qPrintable(m_broker->why()));
    TBrokerSettings settings;
    settings.Address.Tls = true;
    // Uses the name "localhost" rather than the IP address; the expected texts name localhost and
    // the port.
    settings.Address.Host = QStringLiteral("localhost");
    settings.Address.Port = m_broker->port();
    settings.Address.User = user;
    settings.Address.Bench = QStringLiteral("b-tls");
    settings.HasPassword = !password.isEmpty();
    settings.Password = password;
    // otherCa picks a CA file other than the broker's own, which must make the certificate check
    // fail.
    settings.CaFile = otherCa ? m_broker->otherCaFile() : m_broker->caFile();

    TBenchPublisher publisher(settings, quickPublish());
    // Waits for the first verdict: the state has left Connecting and the link text is set.
    QVERIFY(RawClient::waitFor([&] { return publisher.Link().State != TLinkState::Connecting && !publisher.Link().Text.isEmpty(); }));
    QCOMPARE(int(publisher.Link().State), state);
    QCOMPARE(publisher.Link().Fault, fault);
    QCOMPARE(publisher.Link().Text, text.arg(QStringLiteral("localhost:%1").arg(m_broker->port())));

    // the caller goes on either way; unpublished lines are counted
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        publisher.Line(line(i, 600, 20));
    QVERIFY(std::chrono::steady_clock::now() - before < std::chrono::milliseconds(50));
    if (fault != TLinkFault::None) {
        // With a refused link, all ten lines end up counted as dropped and the test ends here.
        QVERIFY(RawClient::waitFor([&] { return publisher.Counts().LinesDropped == 10; }));
        return;
    }
    // In the working case, a watcher with the same TLS settings must also reach Online.
    TBenchWatcher watcher(settings, quickLink());
    QVERIFY(RawClient::waitFor([&] { return watcher.Freshness().State == TFreshnessState::Online; }));
}

void TestMqttBroker::watcherOnlyListens()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    TBenchPublisher publisher(plainSettings(*m_broker, QStringLiteral("b-quiet")), quickPublish());
    QVERIFY(waitForState(publisher, TLinkState::Connected));
    {
        // The watcher lives in this block, so its connection is closed before the broker's log is
        // read.
        TBenchWatcher watcher(plainSettings(*m_broker, QStringLiteral("b-quiet")), quickLink());
        QSignalSpy events(&watcher, &TBenchWatcher::EventReceived);
        QVERIFY(RawClient::waitFor([&] { return watcher.Freshness().State == TFreshnessState::Online; }));
        publisher.Event(benchEvent(TRecordEvent::Setpoint, 10, ""));
        // Receiving the event proves the watcher was subscribed while the publisher published.
        QVERIFY(events.wait(5000));
    }
    const QByteArray log = m_broker->log();
    // Client ids in the log start with rotavolt-watch- for watchers and rotavolt-pub- for
    // publishers. The watcher must show a SUBSCRIBE but never a PUBLISH.
    QVERIFY2(log.contains("Received SUBSCRIBE from rotavolt-watch-"), log.constData());
    QVERIFY2(log.contains("Received PUBLISH from rotavolt-pub-"), log.constData());   // the log tells publishes
    QVERIFY2(!log.contains("Received PUBLISH from rotavolt-watch-"), log.constData());
}

void TestMqttBroker::hostileMessagesIgnored()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    TBenchWatcher watcher(plainSettings(*m_broker, QStringLiteral("b-bad")), quickLink());
    QSignalSpy statuses(&watcher, &TBenchWatcher::StatusReceived);
    QSignalSpy lines(&watcher, &TBenchWatcher::LinesReceived);
    // The watcher is connected before the raw client publishes anything.
    QVERIFY(RawClient::waitFor([&] { return watcher.Link().State == TLinkState::Connected; }));
    RawClient attacker;
    QVERIFY(attacker.connect(m_broker->port()));

    // Seven payloads the watcher must ignore: text that is not JSON, 2 MiB of '{', a NaN (not a
    // JSON number), an event with fewer keys than the writer puts out, a status with an extra
    // command key, a status naming another bench than its topic, and raw bytes on steps.
    const QVector<QPair<QByteArray, QByteArray>> hostile = {
        {"rotavolt/b-bad/status", "not json"},
        {"rotavolt/b-bad/status", QByteArray(2 * 1024 * 1024, '{')},
        {"rotavolt/b-bad/readings", R"({"bench":"b-bad","lines":[{"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"V":NaN}]})"},
        {"rotavolt/b-bad/events", R"({"bench":"b-bad","time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"event":"start"})"},
        {"rotavolt/b-bad/status", R"({"bench":"b-bad","state":"offline","command":"set 99"})"},
        {"rotavolt/b-bad/status", R"({"bench":"b-other","state":"offline"})"},
        {"rotavolt/b-bad/steps", QByteArray("\x00\xFF\xFE", 3)},
    };
    for (const auto &[topic, payload] : hostile)
        QVERIFY(attacker.publish(topic, payload));
    // then a good one: the watcher still works, and took nothing of the hostile ones
    QVERIFY(attacker.publish("rotavolt/b-bad/readings",
                             R"({"bench":"b-bad","lines":[{"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"V":12.5}]})"));
    // LinesReceived may already have been emitted before wait starts; then wait times out, but the
    // size check still passes.
    QVERIFY(lines.wait(5000) || lines.size() == 1);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(statuses.size(), 0);
    // Each hostile message is counted exactly once.
    QCOMPARE(watcher.Ignored(), quint64(hostile.size()));
    // LastIgnored holds the reason for the last one ignored, the raw bytes on the steps topic.
    QCOMPARE(watcher.LastIgnored(), QStringLiteral("not JSON: no JSON object"));
}

void TestMqttBroker::callersNeverWaitOnFrozenBroker()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    TBenchPublisher publisher(plainSettings(*m_broker, QStringLiteral("b-frozen")), quickPublish());
    QSignalSpy states(&publisher, &TBenchPublisher::LinkChanged);
    QVERIFY(waitForState(publisher, TLinkState::Connected));

    // While frozen, the broker stops answering. The loop below calls the publisher for 12 s and
    // keeps the longest single call.
    m_broker->freeze();
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    int events = 0;
    const auto end = Clock::now() + std::chrono::seconds(12);   // past the keepalive's verdict
    for (int i = 0; Clock::now() < end; ++i) {
        const auto before = Clock::now();
        publisher.Line(line(i, 600, 20));
        // Every 100th pass also sends an event and a status, and events counts them for the
        // delivery check after the thaw.
        if (i % 100 == 0) {
            publisher.Event(benchEvent(TRecordEvent::Setpoint, i, "during the freeze"));
            TBenchStatus status;
            status.Step = i;
            publisher.Status(status);
            ++events;
        }
        longest = std::max(longest, Clock::now() - before);
        // Lets queued LinkChanged signals reach the spy during the loop.
        if (i % 50 == 0)
            QCoreApplication::processEvents();
        // Half a millisecond between passes, so the loop makes at most about 24000 Line calls.
        QThread::usleep(500);
    }
    m_broker->thaw();
    const double longestMs = std::chrono::duration<double, std::milli>(longest).count();
    qInfo("longest call while the broker was frozen: %.3f ms", longestMs);
    // a fault, not a figure: a call that waited for the frozen broker would take the keepalive's seconds
    QVERIFY2(longestMs < 1000, qPrintable(QString::number(longestMs)));

    // Waits until some recorded LinkChanged has told a Silent fault, which the frozen broker must
    // cause.
    QVERIFY(RawClient::waitFor([&] {
        for (const QList<QVariant> &args : states) {
            if (args.at(0).value<TLinkStatus>().Fault == TLinkFault::Silent)
                return true;
        }
        return false;
    }));
    // Lines were dropped during the freeze. After the thaw the publisher reconnects, every event
    // is sent and none is dropped.
    QVERIFY(publisher.Counts().LinesDropped > 0);
    QVERIFY(waitForState(publisher, TLinkState::Connected, 30000));
    QVERIFY(RawClient::waitFor([&] { return publisher.Counts().EventsSent >= quint64(events); }, 20000));
    QCOMPARE(publisher.Counts().EventsDropped, quint64(0));
}

void TestMqttBroker::fleet()
{
    QVERIFY2(m_broker->start(MosquittoBroker::Plain, m_dir->path()), qPrintable(m_broker->why()));
    // One watcher with the bench name "any" in its settings must list both publishers' benches.
    TFleetWatcher fleet(plainSettings(*m_broker, QStringLiteral("any")), quickLink());
    TBenchPublisher running(plainSettings(*m_broker, QStringLiteral("bench-1")), quickPublish());
    auto idle = std::make_unique<TBenchPublisher>(plainSettings(*m_broker, QStringLiteral("bench-2")), quickPublish());
    TBenchStatus status;
    status.Program = QStringLiteral("steps.txt");
    status.Step = 3;
    status.StepCommand = QStringLiteral("hold 60 30");
    status.Alarm = QStringLiteral("C 92.5 above max 90");
    running.Status(status);
    // The idle bench sends a default status: no program and no alarm.
    idle->Status(TBenchStatus());

    // Waits until both benches are listed and bench-1, expected at index 0, shows step 3.
    QVERIFY(RawClient::waitFor([&] {
        return fleet.Benches().size() == 2 && fleet.Benches()[0].Status.Step == 3;
    }));
    const TFleetBench first = fleet.Benches()[0];
    QCOMPARE(first.Name, QStringLiteral("bench-1"));
    QCOMPARE(first.Freshness.State, TFreshnessState::Online);
    // With Program and Alarm set, bench-1 runs a program and is tripped. bench-2's default status
    // gives neither.
    QVERIFY(first.RunsProgram());
    QCOMPARE(first.Status.StepCommand, QStringLiteral("hold 60 30"));
    QVERIFY(first.Tripped());
    QCOMPARE(fleet.Benches()[1].Name, QStringLiteral("bench-2"));
    QVERIFY(!fleet.Benches()[1].RunsProgram());
    QVERIFY(!fleet.Benches()[1].Tripped());

    idle.reset();   // says offline as it goes
    // Only bench-2 turns Offline; bench-1 stays Online and no message was ignored.
    QVERIFY(RawClient::waitFor([&] { return fleet.Benches()[1].Freshness.State == TFreshnessState::Offline; }));
    QCOMPARE(fleet.Benches()[0].Freshness.State, TFreshnessState::Online);
    QCOMPARE(fleet.Ignored(), quint64(0));
}

QTEST_GUILESS_MAIN(TestMqttBroker)
#include "tst_mqttbroker.moc"
