// The watcher window against a real broker and a bench publishing to it: what it shows of a
// line, an event and a status (with statistics of its own, the window's records untouched),
// "stale since" and "offline", a recording of what it watches with a live recording's rows; that
// it sends no byte anywhere (a device linked as the configured port hears nothing, no port
// exists, the slider is disabled, no program, limit or configuration command); and its texts as
// tables.
#include "acquisition/Stats.h"
#include "chart/iPlot.h"
#include "config/ConfigData.h"
#include "mqtt/BenchPublisher.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingHeader.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "widgets/iSlider.h"
#include "windows/FleetWindow.h"
#include "windows/StepTable.h"
#include "windows/WatchRecording.h"
#include "windows/WatchTexts.h"
#include "windows/WatchWindow.h"
#include "windows/WatchedClock.h"
#include "CsvReader.h"
#include "Fixtures.h"
#include "MosquittoFixture.h"
#include "PtyFixture.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <cstring>
#include <memory>

// Lets these structures be QTest data columns in whoseBench_data and eventMarker_data.
Q_DECLARE_METATYPE(TStatusMessage)
Q_DECLARE_METATYPE(TBenchEvent)

namespace {

// The name the publisher publishes under and the window watches; each "bench-w" in the expected
// texts and the recording path is this value.
constexpr const char *kBench = "bench-w";
// 2026-12-12 15:19:30.651 +01:00
constexpr int64_t kEpochMs = 1797085170651;
// The UTC offset in seconds that goes with every line and event; it appears as "+01:00" in the
// recorded times.
constexpr int32_t kOffset = 3600;

// Marks the message online and timed; whoseBench uses a default-built message for the cases where
// nothing was heard or the bench went offline.
TStatusMessage online(const TBenchStatus &status)
{
    TStatusMessage message;
    message.Online = true;
    message.HasTime = true;
    message.Status = status;
    return message;
}

// The Config text is what recordsWhatItWatches expects in its start row, and its "1 dec" for V is
// why the V read-outs show one decimal.
TBenchStatus benchStatus()
{
    TBenchStatus status;
    status.Port = QStringLiteral("COM1");
    status.PortOpen = true;
    status.Config = "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";
    status.LimitsInForce = true;
    status.Limits = QStringLiteral("C max 90");
    return status;
}

// at counts milliseconds both from kEpochMs and on the elapsed clock; only the chV and chR
// readings are marked present.
TBenchLine line(int64_t at, double v, double rpm, int setpoint)
{
    TBenchLine l;
    l.EpochMs = kEpochMs + at;
    l.UtcOffsetSeconds = kOffset;
    l.ElapsedMs = at;
    l.Readings.Value[chV] = v;
    l.Readings.Present[chV] = true;
    l.Readings.Value[chR] = rpm;
    l.Readings.Present[chR] = true;
    l.Setpoint = setpoint;
    return l;
}

TBenchEvent benchEvent(int64_t at, TRecordEvent kind, const QByteArray &detail, int setpoint = 40)
{
    TBenchEvent e;
    e.EpochMs = kEpochMs + at;
    e.UtcOffsetSeconds = kOffset;
    e.ElapsedMs = at;
    e.Event = kind;
    e.Setpoint = setpoint;
    e.Detail = detail;
    return e;
}

} // namespace

class TestWatchWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whoseBench_data();
    void whoseBench();
    void freshnessLine_data();
    void freshnessLine();
    void eventMarker_data();
    void eventMarker();
    void configDecimals();
    void watchedClock_data();
    void watchedClock();
    void showsWhatTheBenchSends();
    void sendsNoByte();
    void watchAloneOpensNoPort();
    void staleThenOffline();
    void recordsWhatItWatches();
    void fleetCells_data();
    void fleetCells();
    void fleetOpensAWatcher();

private:
    // The bench name becomes the path of the mqtt URL on the broker's own port; fleetOpensAWatcher
    // passes a different name.
    TBrokerSettings settings(const char *bench = kBench) const
    {
        TBrokerSettings s;
        s.Address = ParseBrokerAddress(QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(m_broker.port()).arg(QLatin1String(bench))).Address;
        return s;
    }
    // Publishes as kBench, since settings() is called with its default; staleThenOffline raises
    // the heartbeat to 60 s so that none is sent during the test.
    std::unique_ptr<TBenchPublisher> publisher(int heartbeatMs = 2000) const
    {
        TPublishTuning tuning;
        tuning.HeartbeatMs = heartbeatMs;
        tuning.BatchMs = 10;
        return std::make_unique<TBenchPublisher>(settings(), tuning);
    }
    // A window watching kBench, linked to the broker.
    std::unique_ptr<TWatchWindow> watcher()
    {
        // The watcher writes into this test's own working folder, as recordsWhatItWatches checks
        // by the recording path.
        auto window = std::make_unique<TWatchWindow>(settings(), m_folder->path());
        window->show();
        return window;
    }

    // Holds the broker's files; the broker is started once in initTestCase and serves every test.
    QTemporaryDir m_brokerDir;
    MosquittoBroker m_broker;
    // Rebuilt by init for every test, so files such as COM1 and the configuration never carry
    // over.
    std::unique_ptr<WorkingFolder> m_folder;
};

void TestWatchWindow::initTestCase()
{
    // On failure the broker fixture's reason is printed.
    QVERIFY2(m_broker.start(MosquittoBroker::Plain, m_brokerDir.path()), qPrintable(m_broker.why()));
}

void TestWatchWindow::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    // Resets the main window's records so that showsWhatTheBenchSends can check they stay at zero.
    ResetRecords();
    // a retained status of an earlier test's bench is no concern of the next
    RawClient raw;
    // Publishing an empty retained payload clears the retained message on a topic under MQTT's
    // rules, so a new watcher does not receive an earlier test's status or steps.
    QVERIFY(raw.connect(m_broker.port()));
    QVERIFY(raw.publish(QByteArray("rotavolt/") + kBench + "/status", QByteArray(), 1, true));
    QVERIFY(raw.publish(QByteArray("rotavolt/") + kBench + "/steps", QByteArray(), 1, true));
}

void TestWatchWindow::cleanup()
{
    m_folder.reset();
}

// The parts are joined with a middle dot in this order: bench name, port or simulation, program
// and step, limits, alarm, recording.
void TestWatchWindow::whoseBench_data()
{
    QTest::addColumn<TStatusMessage>("status");
    QTest::addColumn<bool>("heard");
    QTest::addColumn<QString>("text");
    // Both rows use a default status; only the heard flag tells "no status yet" from "offline".
    QTest::newRow("nothing heard yet") << TStatusMessage() << false << "bench-w \u00B7 no status yet";
    QTest::newRow("offline (the last will)") << TStatusMessage() << true << "bench-w \u00B7 offline";
    QTest::newRow("idle, not recording")
        << online(benchStatus()) << true << "bench-w \u00B7 COM1 open \u00B7 limits: C max 90 \u00B7 not recording";
    TBenchStatus running = benchStatus();
    running.Program = QStringLiteral("steps.txt");
    running.Step = 3;
    running.StepCommand = QStringLiteral("hold 60 30");
    running.Alarm = QStringLiteral("C 92.5 above max 90");
    running.Recording = QStringLiteral("/srv/bench/recordings/r.csv");
    QTest::newRow("a program, tripped, recording")
        << online(running) << true
        << "bench-w \u00B7 COM1 open \u00B7 program steps.txt, step 3: hold 60 30 \u00B7 limits: C max 90 \u00B7 "
           "ALARM: C 92.5 above max 90 \u00B7 recording /srv/bench/recordings/r.csv";
    TBenchStatus lost = benchStatus();
    lost.PortOpen = false;
    lost.LimitsInForce = false;
    lost.Limits = QStringLiteral("No limits in force: limits.ini has an error");
    // When limits are not in force, the Limits text is shown as it is, without the "limits:"
    // prefix.
    QTest::newRow("port lost, limits not in force")
        << online(lost) << true
        << "bench-w \u00B7 COM1 not open \u00B7 No limits in force: limits.ini has an error \u00B7 not recording";
    TBenchStatus simulated = benchStatus();
    simulated.Simulation = true;
    simulated.Limits.clear();
    // Simulation takes the place of the port part, and a cleared Limits text adds no limits part.
    QTest::newRow("simulation") << online(simulated) << true << "bench-w \u00B7 simulation \u00B7 not recording";
}

void TestWatchWindow::whoseBench()
{
    QFETCH(TStatusMessage, status);
    QFETCH(bool, heard);
    QFETCH(QString, text);
    QCOMPARE(WhoseBenchText(QLatin1String(kBench), status, heard), text);
}

void TestWatchWindow::freshnessLine_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("ignored");
    QTest::addColumn<QString>("text");
    // The link text is added only when the link is not connected; "connected to b:1883" never
    // shows.
    QTest::newRow("online") << int(TLinkState::Connected) << 0 << "stale since 15:19:42";
    QTest::newRow("cut off from the broker") << int(TLinkState::NotConnected) << 0
                                             << "stale since 15:19:42; not connected: b:1883 unreachable";
    // With messages ignored, the count and the last reason follow after a semicolon.
    QTest::newRow("messages refused") << int(TLinkState::Connected) << 2
                                      << "stale since 15:19:42; 2 messages refused, the last: not JSON";
}

void TestWatchWindow::freshnessLine()
{
    QFETCH(int, link);
    QFETCH(int, ignored);
    QFETCH(QString, text);
    TFreshness freshness;
    freshness.State = TFreshnessState::Stale;
    freshness.Text = QStringLiteral("stale since 15:19:42");
    TLinkStatus status;
    status.State = TLinkState(link);
    status.Text = status.State == TLinkState::Connected ? QStringLiteral("connected to b:1883")
                                                        : QStringLiteral("not connected: b:1883 unreachable");
    QCOMPARE(FreshnessLineText(freshness, status, quint64(ignored), QStringLiteral("not JSON")), text);
}

void TestWatchWindow::eventMarker_data()
{
    QTest::addColumn<TBenchEvent>("event");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");
    const int step = int(PlotMarker::Kind::Step), trip = int(PlotMarker::Kind::Trip), note = int(PlotMarker::Kind::Note);
    // A step is labelled "40", which matches both the event's set-point (the default 40) and the
    // figure at the end of its detail.
    QTest::newRow("a step by its set-point") << benchEvent(0, TRecordEvent::Step, "step 2: hold 40 30, set-point 40") << true << "40" << step;
    QTest::newRow("a program's start") << benchEvent(0, TRecordEvent::Step, "program steps.txt") << true << "program" << step;
    QTest::newRow("a trip") << benchEvent(0, TRecordEvent::Limit, "C 92.5 above max 90 for 2 s") << true << "C 92.5 above max 90 for 2 s" << trip;
    QTest::newRow("device lost") << benchEvent(0, TRecordEvent::DeviceLost, "COM1: gone") << true << "device lost" << note;
    QTest::newRow("config") << benchEvent(0, TRecordEvent::Config, "COM1 ...") << true << "config" << note;
    // Set-point and start events produce no marker, so their label is empty.
    QTest::newRow("a set-point is no marker") << benchEvent(0, TRecordEvent::Setpoint, "") << false << "" << note;
    QTest::newRow("nor the bench's start") << benchEvent(0, TRecordEvent::Start, "COM1 ...") << false << "" << note;
}

void TestWatchWindow::eventMarker()
{
    QFETCH(TBenchEvent, event);
    QFETCH(bool, shown);
    QFETCH(QString, label);
    QFETCH(int, kind);
    const TEventMarker marker = EventMarker(event);
    QCOMPARE(marker.Shown, shown);
    QCOMPARE(marker.Label, label);
    QCOMPARE(int(marker.Kind), kind);
}

void TestWatchWindow::configDecimals()
{
    // Each entry starts at 7 so an entry the string leaves untouched is visible.
    int32_t decimals[kChannelCount] = {7, 7, 7, 7};
    ConfigDecimals("COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; C x0.1 3 dec", decimals);
    // The string has no entry for the third channel, so that slot keeps its 7, while V, A and C
    // take 1, 2 and 3.
    QCOMPARE((std::vector<int32_t>(decimals, decimals + kChannelCount)), (std::vector<int32_t>{1, 2, 7, 3}));
}

// The bench's elapsed time runs the monotonic clock; where it starts again (the bench began a
// recording) the wall clock's step does; it never goes back.
void TestWatchWindow::watchedClock_data()
{
    QTest::addColumn<QList<qint64>>("walls");
    QTest::addColumn<QList<qint64>>("elapsed");
    QTest::addColumn<QList<qint64>>("steps");   // monotonic after each set, less the first's
    QTest::newRow("elapsed runs") << QList<qint64>{0, 100, 250} << QList<qint64>{5000, 5100, 5250} << QList<qint64>{0, 100, 250};
    // The elapsed time falls from 5100 to 0, so the last step comes from the wall clock, 300 - 100
    // = 200, giving 300.
    QTest::newRow("a recording starts again at 0")
        << QList<qint64>{0, 100, 300} << QList<qint64>{5000, 5100, 0} << QList<qint64>{0, 100, 300};
    // The elapsed time falls, so the wall step is used, but it is -60000 and the clock does not go
    // back, so it stays at 0; it then runs with elapsed, from 3000 to 3100, to 100.
    QTest::newRow("the wall clock set back") << QList<qint64>{0, -60000, -59900} << QList<qint64>{5000, 3000, 3100}
                                             << QList<qint64>{0, 0, 100};
}

void TestWatchWindow::watchedClock()
{
    QFETCH(QList<qint64>, walls);
    QFETCH(QList<qint64>, elapsed);
    QFETCH(QList<qint64>, steps);
    TWatchedClock clock;
    QList<qint64> got;
    // Only differences are compared, so the first monotonic value serves as the zero point.
    qint64 first = 0;
    for (int i = 0; i < walls.size(); ++i) {
        clock.Set(kEpochMs + walls[i], kOffset, elapsed[i]);
        if (i == 0)
            first = clock.MonotonicMs();
        got << clock.MonotonicMs() - first;
        // The wall time and the offset are passed through just as they were set.
        QCOMPARE(clock.WallMs(), kEpochMs + walls[i]);
        QCOMPARE(clock.UtcOffsetSeconds(0), kOffset);
    }
    QCOMPARE(got, steps);
}

// A line moves the meters, the read-outs (decimals as the bench's configuration names them), the
// slider and the chart; an event is a marker; the status says whose bench; the statistics are
// the window's own and the main window's records stay zero.
void TestWatchWindow::showsWhatTheBenchSends()
{
    auto bench = publisher();
    std::unique_ptr<TWatchWindow> window = watcher();
    TBenchStatus status = benchStatus();
    status.Program = QStringLiteral("steps.txt");
    status.Step = 2;
    status.StepCommand = QStringLiteral("hold 40 30");
    bench->Status(status);
    // Waits up to 10 s because the status travels through the broker.
    QTRY_VERIFY_WITH_TIMEOUT(window->Whose()->text().contains(QLatin1String("step 2: hold 40 30")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window->Freshness()->text(), QStringLiteral("online"), 10000);

    bench->Line(line(0, 12.4, 600, 40));
    bench->Line(line(13, 12.6, 610, 40));
    bench->Event(benchEvent(20, TRecordEvent::Step, "step 2: hold 40 30, set-point 40"));
    QTRY_COMPARE_WITH_TIMEOUT(window->Statistics().Count[chV], 2, 10000);
    QCOMPARE(window->Statistics().Current[chR], 610.0);
    QCOMPARE(window->Meter(chR)->Position(), 610);
    // Shown with one decimal, as "V x0.1 1 dec" in the configuration asks.
    QCOMPARE(window->ReadOut(3)->Text(), QStringLiteral("12.6"));   // V, 1 decimal
    // 12.5 is the mean of 12.4 and 12.6, to the same one decimal.
    QCOMPARE(window->ReadOut(4)->Text(), QStringLiteral("12.5"));
    // The slider follows the bench's set-point of 40 but stays disabled, so it cannot be moved.
    QCOMPARE(window->Slider()->Position(), 40.0);
    QVERIFY(!window->Slider()->isEnabled());
    QCOMPARE(window->Chart()->GetChannel(0)->Count(), 2);
    // The step event becomes the only marker, labelled with its set-point.
    QTRY_COMPARE_WITH_TIMEOUT(window->Chart()->Markers().size(), 1, 10000);
    QCOMPARE(window->Chart()->Markers().first().label, QStringLiteral("40"));
    // the window's records are the main window's alone
    QCOMPARE(Stats.Count[chV], 0);
    QCOMPARE(Stats.Current[chR], 0.0);

    TBenchSteps steps;
    steps.Program = QStringLiteral("steps.txt");
    TStepResult result;
    result.Step = 1;
    result.Start = 0;
    result.End = 30000;
    result.Finished = true;
    steps.Steps = {result};
    bench->Steps(steps);
    // The steps message with a single result appears as a single row.
    QTRY_COMPARE_WITH_TIMEOUT(window->Steps()->RowCount(), 1, 10000);

    // a message that claims another bench is refused and said, and changes nothing
    RawClient raw;
    QVERIFY(raw.connect(m_broker.port()));
    // Sent on kBench's own readings topic at QoS 0, so only the "bench" field tells it apart.
    QVERIFY(raw.publish(QByteArray("rotavolt/") + kBench + "/readings",
                        R"({"bench":"bench-x","lines":[{"time":"2026-12-12T15:19:31.000+01:00","elapsed_s":1,"V":99}]})", 0));
    QTRY_VERIFY_WITH_TIMEOUT(window->Freshness()->text().contains(QLatin1String("1 message refused, the last: other bench")),
                             10000);
    // The count stays at two, so the V of 99 was never taken in.
    QCOMPARE(window->Statistics().Count[chV], 2);
}

// Whatever the bench does, nothing goes to the device linked as this folder's port: no port is
// made, the slider cannot be moved, no command of a program, limits or configuration exists.
void TestWatchWindow::sendsNoByte()
{
    // The pty's slave end is linked as "COM1", the port that benchStatus names and the written
    // configuration uses, so any byte sent to that port would arrive at the device.
    Pty device;
    QVERIFY(device.isOpen());
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COM1")));
    WriteTestFile(kConfigFileName, QByteArray(reinterpret_cast<const char *>(BenchConfig().Image()), TConfigData::kSize));
    auto bench = publisher();
    std::unique_ptr<TWatchWindow> window = watcher();
    bench->Status(benchStatus());
    // Twenty lines with set-points rising from 40 to 59, then a set-point event and a limit event;
    // any of them could be sent on to a port.
    for (int i = 0; i < 20; ++i)
        bench->Line(line(i * 13, 12.4, 600 + i, 40 + i));
    bench->Event(benchEvent(300, TRecordEvent::Setpoint, "", 60));
    bench->Event(benchEvent(400, TRecordEvent::Limit, "C 92.5 above max 90", 1));
    QTRY_COMPARE_WITH_TIMEOUT(window->Statistics().Count[chV], 20, 10000);
    // Of the two events only the limit becomes a marker, as eventMarker_data shows.
    QTRY_COMPARE_WITH_TIMEOUT(window->Chart()->Markers().size(), 1, 10000);

    QSignalSpy moved(window->Slider(), &TiSlider::PositionChange);
    // Both a click and the Home key are tried, and neither may give a PositionChange.
    QTest::mouseClick(window->Slider(), Qt::LeftButton, {}, QPoint(20, window->Slider()->height() / 2));
    QTest::keyClick(window->Slider(), Qt::Key_Home);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(device.read(300), QByteArray());

    // No child object may be a port class, checked by class name with inherits.
    for (QObject *object : window->findChildren<QObject *>())
        QVERIFY2(!object->inherits("TComPort") && !object->inherits("QSerialPort"), object->metaObject()->className());
    // No action, by its object name or its text, may contain one of the command words, regardless
    // of case.
    for (QAction *action : window->findChildren<QAction *>()) {
        const QString name = action->objectName() + u' ' + action->text();
        for (const char *command : {"Program", "Limit", "Acknowledge", "Config", "Sharing"})
            QVERIFY2(!name.contains(QLatin1String(command), Qt::CaseInsensitive), qPrintable(name));
    }
}

// The devices the process holds open.
static QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        files << QFileInfo(fds.filePath(fd)).symLinkTarget();
    return files;
}

// The executable with --watch alone opens no port of the folder it starts in, while a bench
// publishes set-points; started without it, as the window, it opens the configured port (so the
// look at its open files sees a port when there is one).
void TestWatchWindow::watchAloneOpensNoPort()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COM1")));
    WriteTestFile(kConfigFileName, QByteArray(reinterpret_cast<const char *>(BenchConfig().Image()), TConfigData::kSize));
    auto bench = publisher();
    bench->Status(benchStatus());
    // Runs the executable with args, feeds it set-points and checks whether it opens the device
    // (opened) and that nothing is written to it.
    const auto run = [&](const QStringList &args, bool opened) {
        QProcess recorder;
        // the window keeps its view in the user's settings: this folder's, not the user's
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder->path());
        recorder.setProcessEnvironment(environment);
        recorder.start(QStringLiteral(RECORDER), args);
        QVERIFY(recorder.waitForStarted());
        // The set-points are published after start, so a process that drove the port would have
        // something to send.
        for (int i = 0; i < 30; ++i)
            bench->Event(benchEvent(i * 100, TRecordEvent::Setpoint, "", 30 + i));
        QByteArray heard;
        bool seen = false;
        // When the port is expected to open, the loop ends as soon as it is seen, within at most 8
        // s; otherwise it runs the full 3 s to show the port stays closed.
        QDeadlineTimer deadline(opened ? 8000 : 3000);
        while (!deadline.hasExpired() && !(opened && seen)) {
            heard += device.read(100);
            seen = seen || openFiles(recorder.processId()).contains(device.slavePath());
        }
        QCOMPARE(seen, opened);
        // A last read catches bytes written after the port was seen to open.
        heard += device.read(500);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished(10000));
        // No run may write, not even the one that opens the port.
        QCOMPARE(heard, QByteArray());
    };
    run({QStringLiteral("--watch"), QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(m_broker.port()).arg(QLatin1String(kBench))},
        false);
    // Without arguments the executable starts as the window, and the port must show up among its
    // open files.
    run({}, true);
}

// A bench whose messages stop is stale since the last one; its goodbye makes it offline, and the
// chart says so where its points stop.
void TestWatchWindow::staleThenOffline()
{
    auto bench = publisher(60000);   // no heartbeat within the test
    std::unique_ptr<TWatchWindow> window = watcher();
    bench->Status(benchStatus());
    QTRY_COMPARE_WITH_TIMEOUT(window->Freshness()->text(), QStringLiteral("online"), 10000);
    // The time of the last status, taken as soon as "online" shows.
    const QTime heard = QTime::currentTime();
    // The wait is the stale timeout plus 3 s of margin.
    QTRY_VERIFY_WITH_TIMEOUT(window->Freshness()->text().startsWith(QLatin1String("stale since ")), kStaleMs + 3000);
    // mid(12) skips "stale since ", which is 12 characters, leaving the time to parse.
    const QTime since = QTime::fromString(window->Freshness()->text().mid(12), QStringLiteral("HH:mm:ss"));
    QVERIFY(since.isValid());
    // The time named must be within one second of when the status was heard.
    QVERIFY2(qAbs(since.secsTo(heard)) <= 1, qPrintable(window->Freshness()->text()));
    // The chart shows the same text as the freshness line where its points stop.
    QCOMPARE(window->Chart()->DeviceLostText(), window->Freshness()->text());

    bench.reset();   // the status says offline
    QTRY_COMPARE_WITH_TIMEOUT(window->Freshness()->text(), QStringLiteral("offline"), 10000);
    QCOMPARE(window->Whose()->text(), QStringLiteral("bench-w \u00B7 offline"));
    QCOMPARE(window->Chart()->DeviceLostText(), QStringLiteral("offline"));
}

// The file has a live recording's header and rows, stamped with the bench's times; the bench's
// own start row is not copied, its step row is.
void TestWatchWindow::recordsWhatItWatches()
{
    auto bench = publisher();
    std::unique_ptr<TWatchWindow> window = watcher();
    bench->Status(benchStatus());
    QTRY_VERIFY_WITH_TIMEOUT(window->Whose()->text().contains(QLatin1String("COM1 open")), 10000);
    bench->Line(line(0, 12.4, 600, 40));
    // This line is received before recording starts, and its time stamps the start row.
    QTRY_COMPARE_WITH_TIMEOUT(window->Statistics().Count[chV], 1, 10000);
    QString why;
    // On failure StartRecording writes the reason into why.
    QVERIFY2(window->StartRecording(&why), qPrintable(why));
    const QString path = window->Recording()->Path();
    QVERIFY(path.startsWith(m_folder->path() + QStringLiteral("/recordings/bench-w/")));
    // This start event arrives while recording is on and still is not copied, as the five rows
    // show.
    bench->Event(benchEvent(5, TRecordEvent::Start, "COM1 ..."));
    bench->Line(line(13, 12.6, 610, 40));
    bench->Event(benchEvent(20, TRecordEvent::Step, "step 2: hold 40 30, set-point 40"));
    QTRY_COMPARE_WITH_TIMEOUT(window->Statistics().Count[chV], 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window->Chart()->Markers().size(), 1, 10000);
    window->StopRecording();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith(kRecordingHeader));
    bool ok = false;
    const QList<CsvRow> rows = ReadCsv(text, &ok);
    QVERIFY(ok);
    // Column 7 holds the event name and column 8 its detail; the start row's detail is the
    // configuration from the status.
    QCOMPARE(rows.size(), 5);   // header, start, line, step, stop
    QCOMPARE(rows[1][7], QByteArray("start"));
    QCOMPARE(rows[1][8], benchStatus().Config);
    QCOMPARE(rows[1][0], QByteArray("2026-12-12T15:19:30.651+01:00"));   // the bench's time of its last line
    // The line at 13 ms is stamped 13 ms later than the start row, and its elapsed time, column 1,
    // reads 0.013 seconds.
    QCOMPARE(rows[2][0], QByteArray("2026-12-12T15:19:30.664+01:00"));
    QCOMPARE(rows[2][1], QByteArray("0.013"));
    QCOMPARE(rows[2][2], QByteArray("12.6"));
    QCOMPARE(rows[2][4], QByteArray("610"));
    QCOMPARE(rows[2][6], QByteArray("40"));
    QCOMPARE(rows[3][7], QByteArray("step"));
    QCOMPARE(rows[3][8], QByteArray("step 2: hold 40 30, set-point 40"));
    QCOMPARE(rows[4][7], QByteArray("stop"));
}

// The columns are bench, state, program, step as "number: command", alarm and the time heard.
void TestWatchWindow::fleetCells_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("program");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("online, idle") << int(TFreshnessState::Online) << false
                                  << QStringList{"bench-w", "online", "", "", "", "15:19:42"};
    QTest::newRow("running, tripped") << int(TFreshnessState::Online) << true
                                      << QStringList{"bench-w", "online", "steps.txt", "3: hold 60 30", "C 92.5 above max 90", "15:19:42"};
    // The heard time is set, yet an offline bench shows an empty time cell.
    QTest::newRow("offline: no time of its own") << int(TFreshnessState::Offline) << false
                                                 << QStringList{"bench-w", "offline", "", "", "", ""};
}

void TestWatchWindow::fleetCells()
{
    QFETCH(int, state);
    QFETCH(bool, program);
    QFETCH(QStringList, cells);
    TFleetBench bench;
    bench.Name = QLatin1String(kBench);
    bench.Freshness.State = TFreshnessState(state);
    bench.Freshness.Text = state == int(TFreshnessState::Online) ? QStringLiteral("online") : QStringLiteral("offline");
    bench.HeardTime = QTime(15, 19, 42);
    if (program) {
        bench.Status.Program = QStringLiteral("steps.txt");
        bench.Status.Step = 3;
        bench.Status.StepCommand = QStringLiteral("hold 60 30");
        bench.Status.Alarm = QStringLiteral("C 92.5 above max 90");
    }
    QStringList got;
    for (int c = 0; c < kFleetColumnCount; ++c)
        got << FleetCellText(bench, c);
    QCOMPARE(got, cells);
}

// The fleet lists the bench with its program, and opens a watcher of it.
void TestWatchWindow::fleetOpensAWatcher()
{
    auto bench = publisher();
    TBenchStatus status = benchStatus();
    status.Program = QStringLiteral("steps.txt");
    status.Step = 3;
    status.StepCommand = QStringLiteral("hold 60 30");
    status.Alarm = QStringLiteral("C 92.5 above max 90");
    bench->Status(status);
    // The fleet is built with the name "any", yet kBench must appear among its rows.
    TFleetWindow fleet(settings("any"), m_folder->path());
    fleet.show();
    QTableWidget *table = fleet.Table();
    // The row is looked up again on each call, so the check does not rely on where the bench was
    // first placed.
    const auto rowOf = [table] {
        const QList<QTableWidgetItem *> found = table->findItems(QLatin1String(kBench), Qt::MatchExactly);
        return found.isEmpty() ? -1 : found.first()->row();
    };
    // Waits until the row exists and its alarm cell holds the alarm from the status.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf() >= 0 && table->item(rowOf(), fcAlarm)->text() == status.Alarm, 10000);
    const int row = rowOf();
    QCOMPARE(table->item(row, fcState)->text(), QStringLiteral("online"));
    QCOMPARE(table->item(row, fcProgram)->text(), QStringLiteral("steps.txt"));
    QCOMPARE(table->item(row, fcStep)->text(), QStringLiteral("3: hold 60 30"));
    // The cast fails, and the check below catches it, if OpenRow returns anything but a watch
    // window.
    auto *watch = qobject_cast<TWatchWindow *>(fleet.OpenRow(row));
    QVERIFY(watch);
    QCOMPARE(watch->Watcher()->Bench(), QLatin1String(kBench));
    // The new watcher must receive the same status, with its alarm, by itself.
    QTRY_VERIFY_WITH_TIMEOUT(watch->Whose()->text().contains(QLatin1String("ALARM")), 10000);
}

QTEST_MAIN(TestWatchWindow)
#include "tst_watchwindow.moc"
