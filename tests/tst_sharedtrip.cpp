// Never in the bench's way: a session publishing to a real broker that is frozen (SIGSTOP), on a
// real pseudo-terminal, still sends a safety trip's byte within the limit's hold time, and its
// lines keep coming; the broker is thawed at the end.
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "sharing/SessionPublisher.h"
#include "Fixtures.h"
#include "MosquittoFixture.h"
#include "PtyFixture.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int kHoldMs = 500;
// The byte may come this much after the hold: a reading every few ms, the event loop's turns,
// and a machine shared with other work.
constexpr int kMarginMs = 250;
constexpr int kLineEveryMs = 10;

} // namespace

class TestSharedTrip : public QObject
{
    Q_OBJECT

private slots:
    void tripOnTimeWhileTheBrokerIsFrozen();
};

void TestSharedTrip::tripOnTimeWhileTheBrokerIsFrozen()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    ResetRecords();
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        ConfigData.SetChannel(i, TChannelConfig{0, 100, 0, 1.0});
    WriteTestFile("limits.ini", QByteArray("[C]\nmax=90\nhold_ms=") + QByteArray::number(kHoldMs) + "\n");
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));

    QTemporaryDir brokerDir;
    MosquittoBroker broker;
    QVERIFY2(broker.start(MosquittoBroker::Plain, brokerDir.path()), qPrintable(broker.why()));

    TBenchSession session;
    int lines = 0;
    connect(session.Port(), &TComPort::RxChar, &session, &TBenchSession::Receive);
    connect(&session, &TBenchSession::LineDecoded, this, [&lines] { ++lines; });
    QVERIFY(session.LoadLimits().InForce);
    QCOMPARE(session.ApplyConfig().State, TPortOpening::TState::Opened);
    QVERIFY(session.StartRecording());
    TBrokerSettings settings;
    settings.Address = ParseBrokerAddress(QStringLiteral("mqtt://127.0.0.1:%1/bench-t").arg(broker.port())).Address;
    TSessionPublisher publisher(session, settings);
    QTRY_VERIFY_WITH_TIMEOUT(publisher.Publisher()->Link().State == TLinkState::Connected, 10000);

    broker.freeze();
    // the device sends on its own schedule, a line every kLineEveryMs whatever the recorder does:
    // a receive path held up by the publisher falls behind it and the trip comes late
    QElapsedTimer clock;
    qint64 written = 0;
    QByteArray sent;
    const auto feed = [&](const QByteArray &line) {
        for (const qint64 due = clock.elapsed() / kLineEveryMs + 1; written < due; ++written)
            QVERIFY(device.write(line));
        sent += device.read(1);
    };
    // a second of lines into the frozen broker first: the publisher's socket fills meanwhile
    clock.start();
    while (clock.elapsed() < 1000)
        feed("V00012 C00050\r");
    QVERIFY(lines > 0);
    QVERIFY(sent.isEmpty());

    const int before = lines;
    clock.restart();
    written = 0;
    qint64 tripAt = -1;
    while (tripAt < 0 && clock.elapsed() < 5 * kHoldMs) {
        feed("V00012 C00095\r");
        if (sent.contains('\x01'))
            tripAt = clock.elapsed();
    }
    broker.thaw();
    QCOMPARE(sent, QByteArray("\x01"));
    QVERIFY2(tripAt >= kHoldMs - kLineEveryMs && tripAt <= kHoldMs + kMarginMs, qPrintable(QString::number(tripAt)));
    QVERIFY(session.Tripped());
    QVERIFY(lines - before >= kHoldMs / (4 * kLineEveryMs));   // the lines kept coming
    session.End(QStringLiteral("stopped: the test ends"), "test");
}

QTEST_GUILESS_MAIN(TestSharedTrip)
#include "tst_sharedtrip.moc"
