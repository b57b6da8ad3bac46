// The recorder as users' scripts run it: exit statuses and messages, the headless recorder with
// a real pseudo-terminal as its device, killed or stopped, out of disk or of permission, and a
// recording played back by the bench device and recorded again.
#include "config/ConfigData.h"
#include "CsvReader.h"
#include "Fixtures.h"
#include "MosquittoFixture.h"
#include "PtyFixture.h"
#include "RunTool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartMs = 10000;
constexpr uid_t kNobody = 65534;

// An environment without any display: the headless recorder must not need one.
QProcessEnvironment noDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// The record that opens COMb (a link in the folder) at 19200 8N1, multi-field lines, readings
// as sent; port "0" opens nothing.
void writeCfg(const char *port)
{
    TConfigData record;
    record.SetPort(port);
    record.SetLine(0, 0, 1, 0);
    record.SetPolling(0);
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        record.SetChannel(i, TChannelConfig{0, 100, 0, 1.0});
    QVERIFY(record.Save("Cfg"));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The one recording in recordings/ (its steps file aside).
QString recordingPath()
{
    QStringList files = QDir(QStringLiteral("recordings")).entryList({"*.csv"}, QDir::Files);
    files.removeIf([](const QString &f) { return f.endsWith(QLatin1String("-steps.csv")); });
    return files.size() == 1 ? QDir(QStringLiteral("recordings")).absoluteFilePath(files.first()) : QString();
}

// The raw lines of the line rows, and the events, of a recording.
QList<QByteArray> linesOf(const QList<CsvRow> &rows)
{
    QList<QByteArray> lines;
    for (const CsvRow &row : rows.mid(1)) {
        if (row.size() == 9 && row[7].isEmpty())
            lines << Unescape(row[8]);
    }
    return lines;
}

QList<QByteArray> eventsOf(const QList<CsvRow> &rows)
{
    QList<QByteArray> events;
    for (const CsvRow &row : rows.mid(1)) {
        if (row.size() == 9 && !row[7].isEmpty())
            events << row[7];
    }
    return events;
}

} // namespace

class TestHeadless : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exitStatuses_data();
    void exitStatuses();
    void recordsUntilTerminated();
    void killKeepsEveryOlderRow();
    void fileSizeLimitStopsRecording();
    void folderNotWritable();
    void lostDeviceIsWaitedFor();
    void replayIsRecordedAlike();
    void programRefusedBeforeAnything_data();
    void programRefusedBeforeAnything();
    void programRunsToItsEnd();
    void signalStopsTheProgramAtItsFinalSetPoint_data();
    void signalStopsTheProgramAtItsFinalSetPoint();
    void programFoundInProgramsFolder();
    void limitTripEndsTheProgram();
    void publishesTheRun();

private:
    // Starts the headless recorder in the working folder; true once it is recording.
    bool startRecorder(const QStringList &extra = {});
    // What the recorder said on stderr so far, with more read until text appears or timeoutMs.
    bool waitForSaid(const QByteArray &text, int timeoutMs = kStartMs);
    void sendLines(Pty &device, int from, int count);
    // A signal to the recorder, never to pid 0 (the whole process group) once it has ended.
    void signalRecorder(int signal)
    {
        const qint64 pid = m_recorder.processId();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), signal);
    }

    std::unique_ptr<WorkingFolder> m_folder;
    QProcess m_recorder;
    QByteArray m_said;
};

void TestHeadless::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    m_said.clear();
    m_recorder.setProcessEnvironment(noDisplay());
    m_recorder.setChildProcessModifier({});
}

void TestHeadless::cleanup()
{
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished();
    }
    m_folder.reset();
}

bool TestHeadless::startRecorder(const QStringList &extra)
{
    m_recorder.start(QStringLiteral(RECORDER), QStringList{"--headless", "--folder", QDir::currentPath()} + extra);
    return m_recorder.waitForStarted(kStartMs) && waitForSaid("recording to ");
}

bool TestHeadless::waitForSaid(const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_said.contains(text) && !deadline.hasExpired()) {
        if (!m_recorder.waitForReadyRead(50) && m_recorder.state() == QProcess::NotRunning)
            break;
        m_said += m_recorder.readAllStandardError();
    }
    m_said += m_recorder.readAllStandardError();
    return m_said.contains(text);
}

void TestHeadless::sendLines(Pty &device, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        QVERIFY(device.write(QStringLiteral("V%1A00002\r\n").arg(i % 100000, 5, 10, QLatin1Char('0')).toLatin1()));
}

// The statuses users' scripts test: 0 done, 1 could not go on (said why), 2 a wrong command line.
void TestHeadless::exitStatuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("port");     // the record's port; empty: no Cfg
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output");   // the start of stdout
    QTest::addColumn<QByteArray>("error");    // the start of stderr
    using L = QStringList;
    QTest::newRow("help") << L{"--help"} << QByteArray() << 0 << QByteArray("Usage: ") << QByteArray();
    QTest::newRow("version") << L{"--version"} << QByteArray() << 0 << QByteArray("rotavolt-recorder ")
                             << QByteArray();
    QTest::newRow("unknown option") << L{"--bogus"} << QByteArray() << 2 << QByteArray()
                                    << QByteArray("rotavolt-recorder: Unknown option 'bogus'.\nUsage: ");
    QTest::newRow("no display for a window") << L{} << QByteArray() << 1 << QByteArray()
                                             << QByteArray("rotavolt-recorder: no display to show the window on");
    QTest::newRow("headless, no port configured") << L{"--headless"} << QByteArray("0") << 1 << QByteArray()
                                                  << QByteArray("rotavolt-recorder: COM0: no port configured");
    QTest::newRow("headless, no device") << L{"--headless"} << QByteArray("b") << 1 << QByteArray()
                                         << QByteArray("rotavolt-recorder: cannot open the port: no such device: COMb");
    // a first start says there is no configuration, not that a device is missing
    QTest::newRow("headless, no Cfg") << L{"--headless"} << QByteArray() << 1 << QByteArray()
                                      << QByteArray("rotavolt-recorder: cannot open the port: no Cfg in ");
}

void TestHeadless::exitStatuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, port);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, error);
    if (!port.isEmpty())
        writeCfg(port.constData());
    m_recorder.start(QStringLiteral(RECORDER), args);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_recorder.exitCode(), status);
    const QByteArray out = m_recorder.readAllStandardOutput();
    const QByteArray err = m_recorder.readAllStandardError();
    QVERIFY2(out.startsWith(output), out.constData());
    QVERIFY2(err.startsWith(error), err.constData());
    if (status == 1 && args.isEmpty())
        QVERIFY(err.contains("--headless"));   // says how to run without a window
    QVERIFY(!QDir(QStringLiteral("recordings")).exists());
}

// SIGTERM ends a recording cleanly: every line, then a stop row; exit 0.
void TestHeadless::recordsUntilTerminated()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(startRecorder());
    sendLines(device, 0, 50);
    QTest::qWait(300);
    signalRecorder(SIGTERM);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_recorder.exitCode(), 0);

    bool whole = false;
    const QList<CsvRow> rows = ReadCsv(readAll(recordingPath()), &whole);
    QVERIFY(whole);
    QCOMPARE(rows.first().join(','), QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line"));
    QList<QByteArray> expected;
    for (int i = 0; i < 50; ++i)
        expected << QStringLiteral("V%1A00002").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
    QCOMPARE(linesOf(rows), expected);
    QCOMPARE(eventsOf(rows), (QList<QByteArray>{"start", "stop"}));
    QCOMPARE(rows[2][2], QByteArray("0"));     // V00000
    QCOMPARE(rows[3][3], QByteArray("2"));     // A00002

    // the last status line, with the energy and charge the session counted
    m_said += m_recorder.readAllStandardError();
    static const QRegularExpression status(QStringLiteral(
        "50 lines decoded, 52 rows written, [^\\n]*\\.csv; (-|[0-9]+\\.[0-9]) W, [0-9]+\\.[0-9]{3} Wh, [0-9]+\\.[0-9] mAh\\n$"));
    QVERIFY2(status.match(QString::fromUtf8(m_said)).hasMatch(), m_said.constData());
}

// Killed outright: every row older than a second is in the file, and at most the last row is
// torn.
void TestHeadless::killKeepsEveryOlderRow()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(startRecorder());
    QElapsedTimer clock;
    clock.start();
    QList<qint64> sentAt;
    for (int i = 0; clock.elapsed() < 3000; ++i) {
        sendLines(device, i, 1);
        sentAt << clock.elapsed();
        QTest::qWait(5);
    }
    const qint64 killedAt = clock.elapsed();
    signalRecorder(SIGKILL);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitStatus(), QProcess::CrashExit);

    QByteArray text = readAll(recordingPath());
    if (!text.endsWith('\n'))
        text.truncate(text.lastIndexOf('\n') + 1);   // the one torn row a kill may leave
    bool whole = false;
    const QList<CsvRow> rows = ReadCsv(text, &whole);
    QVERIFY(whole);
    for (const CsvRow &row : rows)
        QCOMPARE(row.size(), 9);
    const QList<QByteArray> lines = linesOf(rows);
    int older = 0;
    while (older < sentAt.size() && sentAt[older] < killedAt - 1000)
        ++older;
    QVERIFY2(lines.size() >= older, qPrintable(QStringLiteral("%1 rows, %2 lines sent a second before the kill")
                                                   .arg(lines.size()).arg(older)));
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], QStringLiteral("V%1A00002").arg(i, 5, 10, QLatin1Char('0')).toLatin1());
}

// A file-size limit (which holds for root too) stops the recording with the reason; the file
// keeps whole rows only; exit 1.
void TestHeadless::fileSizeLimitStopsRecording()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    m_recorder.setChildProcessModifier([] {
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    QVERIFY(startRecorder());
    for (int i = 0; i < 400 && m_recorder.state() == QProcess::Running; i += 20) {
        sendLines(device, i, 20);
        QTest::qWait(100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.state(), QProcess::NotRunning, kStartMs);
    QCOMPARE(m_recorder.exitCode(), 1);
    QVERIFY(waitForSaid("recording stopped: "));
    QVERIFY2(m_said.contains("file too large"), m_said.constData());
    const QByteArray text = readAll(recordingPath());
    QVERIFY(text.size() <= 4096);
    QVERIFY(text.endsWith('\n'));
    bool whole = false;
    const QList<CsvRow> rows = ReadCsv(text, &whole);
    QVERIFY(whole);
    QVERIFY(linesOf(rows).size() > 10);
}

// A folder the recorder may not write: no recording, said why, exit 1, nothing left behind.
void TestHeadless::folderNotWritable()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run the recorder as another user");
    Pty device;
    QCOMPARE(::chmod(QFile::encodeName(device.slavePath()).constData(), 0666), 0);
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QCOMPARE(::chmod(".", 0755), 0);
    QCOMPARE(::chmod("Cfg", 0644), 0);
    m_recorder.setChildProcessModifier([] {
        ::setgroups(0, nullptr);
        ::setgid(kNobody);
        ::setuid(kNobody);
    });
    m_recorder.start(QStringLiteral(RECORDER), QStringList{"--headless"});
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 1);
    const QByteArray err = m_recorder.readAllStandardError();
    QVERIFY2(err.contains("cannot record: ") && err.contains("/recordings: permission denied"), err.constData());
    QVERIFY(!QDir(QStringLiteral("recordings")).exists());
}

// The device hangs up and comes back on a new pseudo-terminal: the recorder says so, records the
// absence and goes on.
void TestHeadless::lostDeviceIsWaitedFor()
{
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(startRecorder());
    sendLines(*first, 0, 10);
    QTest::qWait(200);
    first.reset();
    QVERIFY(waitForSaid("went away; waiting for it"));
    Pty second;
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(second.slavePath(), QStringLiteral("COMb")));
    QVERIFY(waitForSaid(": back after ", 3000));
    sendLines(second, 10, 10);
    QTest::qWait(300);
    signalRecorder(SIGTERM);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 0);
    const QList<CsvRow> rows = ReadCsv(readAll(recordingPath()));
    QCOMPARE(linesOf(rows).size(), 20);
    QCOMPARE(eventsOf(rows), (QList<QByteArray>{"start", "device-lost", "device-back", "stop"}));
}

// A recording played back by the bench device and recorded again gives the same lines, with
// commas, quotes, backslashes and bytes above 127 in them.
void TestHeadless::replayIsRecordedAlike()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(startRecorder());
    QList<QByteArray> sent;
    for (int i = 0; i < 40; ++i)
        sent << QStringLiteral("V%1A00002R00300C00020").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
    sent << QByteArray("P1,\"quoted\",back\\slash") << QByteArray("P\xC3\xA9\x7F\x01 end");
    for (const QByteArray &line : sent) {
        QVERIFY(device.write(line + "\r"));
        QTest::qWait(10);
    }
    QTest::qWait(300);
    signalRecorder(SIGTERM);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    const QString first = recordingPath();
    QCOMPARE(linesOf(ReadCsv(readAll(first))), sent);

    QVERIFY(QDir().mkdir(QStringLiteral("again")));
    QVERIFY(QFile::copy(QStringLiteral("Cfg"), QStringLiteral("again/Cfg")));
    QProcess replay;
    replay.start(QStringLiteral(BENCH_DEVICE), {"--replay", first, "--speed", "4", "--wait", "1", "--linger", "1",
                                                "--link", QDir::current().absoluteFilePath("again/COMb")});
    QVERIFY(replay.waitForReadyRead(kStartMs));
    QVERIFY(QDir::setCurrent(QStringLiteral("again")));
    m_said.clear();
    QVERIFY(startRecorder());
    QVERIFY(replay.waitForFinished(kStartMs));
    QTest::qWait(300);
    signalRecorder(SIGTERM);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(linesOf(ReadCsv(readAll(recordingPath()))), sent);
}

// A program or limits file with an error: the message and exit 2, before the port is opened or
// anything recorded.
void TestHeadless::programRefusedBeforeAnything_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("limits");   // empty: no limits file
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("program error") << QByteArray("hold 20 5\nhold 120 5\n") << QByteArray()
                                   << QByteArray("steps.txt:2: ");
    QTest::newRow("limits error") << QByteArray("hold 20 5\n") << QByteArray("[C]\nmax=9o\n")
                                  << QByteArray("rotavolt-recorder: Limits not in force: limits.ini: [C] max");
}

void TestHeadless::programRefusedBeforeAnything()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, limits);
    QFETCH(QByteArray, error);
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QFile file(QStringLiteral("steps.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(program) == program.size());
    file.close();
    if (!limits.isEmpty()) {
        QFile l(QStringLiteral("limits.ini"));
        QVERIFY(l.open(QIODevice::WriteOnly) && l.write(limits) == limits.size());
    }
    m_recorder.start(QStringLiteral(RECORDER), {"--headless", "--program", "steps.txt"});
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 2);
    const QByteArray err = m_recorder.readAllStandardError();
    QVERIFY2(err.contains(error), err.constData());
    QVERIFY(!QDir(QStringLiteral("recordings")).exists());
    QCOMPARE(device.read(100), QByteArray());
}

// The set-points go out in order, the steps are recorded, the steps file is written beside the
// recording, and the recorder ends with 0.
void TestHeadless::programRunsToItsEnd()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QFile file(QStringLiteral("steps.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("settle 0\nhold 20 0.5\nramp 23 0.6\n");
    file.close();
    m_recorder.start(QStringLiteral(RECORDER), {"--headless", "--program", "steps.txt"});
    QByteArray bytes;
    QDeadlineTimer deadline(kStartMs);
    while (m_recorder.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        sendLines(device, 0, 1);
        bytes += device.read(20);
    }
    QVERIFY(m_recorder.waitForFinished(kStartMs) || m_recorder.state() == QProcess::NotRunning);
    QCOMPARE(m_recorder.exitCode(), 0);
    bytes += device.read(50);
    // the engine is left at rest: the minimum, recorded, before the recording stops
    QCOMPARE(bytes, QByteArray("\x14\x15\x16\x17\x01"));
    const QList<CsvRow> rows = ReadCsv(readAll(recordingPath()));
    const QList<QByteArray> events = eventsOf(rows);
    QCOMPARE(events.count("step"), 3);   // the program's name, then its two steps, as in the window
    QCOMPARE(events.count("setpoint"), 5);
    QCOMPARE(events.mid(events.size() - 2), (QList<QByteArray>{"setpoint", "stop"}));
    QCOMPARE(rows.constLast().value(6), QByteArray("1"));
    const QString steps = recordingPath().replace(QLatin1String(".csv"), QLatin1String("-steps.csv"));
    QVERIFY(QFile::exists(steps));
    // the recording and its steps file both in recordings/
    QCOMPARE(QDir(QStringLiteral("recordings")).entryList(QDir::Files).size(), 2);
}

// SIGINT or SIGTERM during a program: the program's final set-point goes out and is recorded
// before the recorder ends; nothing is left at the throttle the program had reached.
void TestHeadless::signalStopsTheProgramAtItsFinalSetPoint_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestHeadless::signalStopsTheProgramAtItsFinalSetPoint()
{
    QFETCH(int, signal);
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    WriteTestFile(QStringLiteral("steps.txt"), "hold 50 600\n");
    m_recorder.start(QStringLiteral(RECORDER), {"--headless", "--program", "steps.txt"});
    QVERIFY(waitForSaid("step 1: hold 50 600"));
    QCOMPARE(device.read(), QByteArray("\x32"));
    signalRecorder(signal);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 0);
    QCOMPARE(device.read(100), QByteArray("\x01"));
    const QList<CsvRow> rows = ReadCsv(readAll(recordingPath()));
    const QList<QByteArray> events = eventsOf(rows);
    QCOMPARE(events.mid(events.size() - 2), (QList<QByteArray>{"setpoint", "stop"}));
    QCOMPARE(rows.constLast().value(6), QByteArray("1"));
    // the step cut short says so in the steps file
    const QList<CsvRow> steps = ReadCsv(readAll(recordingPath().replace(QLatin1String(".csv"), QLatin1String("-steps.csv"))));
    QCOMPARE(steps.size(), 2);
    QCOMPARE(FieldByName(steps, 1, "ended"), QByteArray("stopped"));
}

// --program names a file as given, or else one of that name in the folder's programs/.
void TestHeadless::programFoundInProgramsFolder()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(QDir().mkdir(QStringLiteral("programs")));
    WriteTestFile(QStringLiteral("programs/short.txt"), "settle 0\nhold 20 0.3\n");
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));   // the program is named from elsewhere
    m_recorder.start(QStringLiteral(RECORDER), {"--headless", "--folder", folder, "--program", "short.txt"});
    QVERIFY(QDir::setCurrent(folder));
    QDeadlineTimer deadline(kStartMs);
    QByteArray bytes;
    while (m_recorder.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        sendLines(device, 0, 1);
        bytes += device.read(20);
    }
    QVERIFY(m_recorder.waitForFinished(kStartMs) || m_recorder.state() == QProcess::NotRunning);
    QCOMPARE(m_recorder.exitCode(), 0);
    bytes += device.read(50);
    QCOMPARE(bytes, QByteArray("\x14\x01"));
}

// A reading beyond a limit: the minimum set-point at once, a limit row, the steps file, exit 3.
void TestHeadless::limitTripEndsTheProgram()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QFile file(QStringLiteral("steps.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hold 80 60\n");
    file.close();
    QFile limits(QStringLiteral("limits.ini"));
    QVERIFY(limits.open(QIODevice::WriteOnly));
    limits.write("[C]\nmax=90\nhold_ms=0\n");
    limits.close();
    m_recorder.start(QStringLiteral(RECORDER), {"--headless", "--program", "steps.txt"});
    QVERIFY(waitForSaid("step 1: hold 80 60"));
    QCOMPARE(device.read(), QByteArray("\x50"));
    QVERIFY(device.write("V00012A00002R01500C00095\r"));
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 3);
    QCOMPARE(device.read(100), QByteArray("\x01"));
    const QList<CsvRow> rows = ReadCsv(readAll(recordingPath()));
    QCOMPARE(eventsOf(rows).count("limit"), 1);
    for (const CsvRow &row : rows) {
        if (row.value(7) == "limit")
            QCOMPARE(row[8], QByteArray("C 95 above max 90"));
    }
}

QTEST_GUILESS_MAIN(TestHeadless)
// The bench computer's service: --publish sends the run to a broker (readings, the events a
// recording gets, the status) and says so on standard error; at the end the status says offline.
void TestHeadless::publishesTheRun()
{
    QTemporaryDir brokerDir;
    QVERIFY(brokerDir.isValid());
    MosquittoBroker broker;
    QVERIFY2(broker.start(MosquittoBroker::Plain, brokerDir.path()), qPrintable(broker.why()));
    RawClient watcher;
    QVERIFY(watcher.connect(broker.port()));
    QVERIFY(watcher.subscribe("rotavolt/bench7/#"));

    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    writeCfg("b");
    QVERIFY(startRecorder({"--publish", QStringLiteral("mqtt://127.0.0.1:%1/bench7").arg(broker.port())}));
    QVERIFY2(waitForSaid("publishing: connected"), m_said.constData());
    sendLines(device, 0, 20);
    QVERIFY(watcher.waitForMessages("rotavolt/bench7/readings", 1));
    signalRecorder(SIGTERM);
    QVERIFY(m_recorder.waitForFinished(kStartMs));
    QCOMPARE(m_recorder.exitCode(), 0);
    QVERIFY(RawClient::waitFor([&] {
        const QVector<RawMessage> status = watcher.on("rotavolt/bench7/status");
        return !status.isEmpty() && status.constLast().Payload.contains("\"offline\"");
    }));

    QByteArray events;
    for (const RawMessage &m : watcher.on("rotavolt/bench7/events"))
        events += m.Payload;
    QVERIFY2(events.contains("\"event\":\"start\"") && events.contains("\"event\":\"stop\""), events.constData());
    QByteArray readings;
    for (const RawMessage &m : watcher.on("rotavolt/bench7/readings"))
        readings += m.Payload;
    QVERIFY2(readings.contains("\"V\":19,\"A\":2"), readings.left(400).constData());   // the last line sent
    m_said += m_recorder.readAllStandardError();
    static const QRegularExpression counted(QStringLiteral("published [0-9]+ lines, 0 dropped, 0 events waiting"));
    QVERIFY2(counted.match(QString::fromUtf8(m_said)).hasMatch(), m_said.constData());
}

#include "tst_headless.moc"
