// The bench device run as it is used: its stream read from its pseudo-terminal and cut into lines
// by the recorder's own assembly, the set-points it hears, its pace, its hang-up, its replay of a
// recording and its absences; and its engine model and recording reader checked directly.
#include "acquisition/RxLine.h"
#include "tools/bench-device/EngineModel.h"
#include "tools/bench-device/ReplayFile.h"
#include "RunTool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Ten seconds, the limit for each wait on the process: its first output line, its exit, and each
// wait for reports, errors or a new device.
constexpr int kStartMs = 10000;

// The port as the recorder opens it: read and write, raw, 8 bits.
int openPort(const QString &path)
{
    // O_NONBLOCK keeps read from blocking when nothing is pending, and O_NOCTTY stops the
    // pseudo-terminal from becoming the test's controlling terminal. A failed open returns -1
    // unchanged.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
        // cfmakeraw turns off line editing, echo and character translation, so CR, ETX, NUL and
        // line feeds reach the test byte for byte as the device wrote them.
        cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// What arrives within timeoutMs; stops early when the device hangs up (read gives 0 or EIO).
QByteArray readPort(int fd, int timeoutMs, bool *hungUp = nullptr)
{
    QByteArray got;
    char buffer[4096];
    QDeadlineTimer deadline(timeoutMs);
    if (hungUp)
        *hungUp = false;
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        // Polling in 20 ms slices lets the deadline be checked even when nothing arrives.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
        } else if (n == 0 || errno == EIO) {
            if (hungUp)
                *hungUp = true;
            break;
        }
    }
    return got;
}

// Cuts bytes into lines exactly as the recorder does; empty lines (CR then ETX) are left out.
class LineCutter
{
public:
    // RxLine and RxCount belong to the recorder's assembly, not to the cutter, so clearing them
    // here starts each cutter from an empty line. Two cutters fed at the same time would share
    // that state.
    LineCutter()
    {
        RxLine[0] = '\0';
        RxCount = 0;
    }
    void feed(const QByteArray &bytes)
    {
        // RxAssemble keeps a partial line across calls and runs the callback at each end of line,
        // where RxTakeLine copies the finished line out.
        RxAssemble(bytes.constData(), int32_t(bytes.size()), [this] {
            char copy[kRxLineSize];
            const int32_t n = RxTakeLine(copy, kRxLineSize);
            if (n > 0)
                lines.append(QByteArray(copy, n));
        });
    }
    QList<QByteArray> lines;
};

// Reports of received bytes with their time taken out; a report without one shows as such.
QStringList untimed(const QStringList &reports)
{
    static const QRegularExpression time(" at \\d+\\.\\d{3} s");
    QStringList texts;
    for (const QString &report : reports)
        texts.append(time.match(report).hasMatch() ? QString(report).remove(time) : "no time: " + report);
    return texts;
}

// The time in a report of a received byte, in seconds since the device started.
double reportTime(const QString &report)
{
    static const QRegularExpression time(" at (\\d+\\.\\d{3}) s");
    // A report without a time gives an empty capture, which converts to 0.
    return time.match(report).captured(1).toDouble();
}

// Returns an empty name when the file cannot be opened or is written short; callers check it with
// isEmpty.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

// The value of the first field with this tag, or -1.
int field(const QByteArray &line, char tag)
{
    const qsizetype at = line.indexOf(tag);
    // Takes the five characters after the first occurrence of the tag, such as "00121" after 'V'.
    // A packet line has no 'R', so asking it for 'R' gives -1, which callers use to skip packets.
    return at < 0 ? -1 : line.mid(at + 1, 5).toInt();
}

// One bench-device with its link COM1 in a folder of its own.
class BenchDevice
{
public:
    // The clock starts before the process, so elapsedMs includes start-up. The device gets a link
    // inside this object's own temporary folder, and the first line it prints is taken as its
    // pseudo-terminal path. If no line comes within kStartMs, slavePath stays empty and start
    // returns false.
    bool start(const QStringList &args)
    {
        m_clock.start();
        m_process.start(QStringLiteral(BENCH_DEVICE), args + QStringList{"--link", link()});
        // Waits until a whole line is ready or a wait times out; the loop has no body.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(kStartMs)) {
        }
        slavePath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return !slavePath.isEmpty();
    }
    // Closes the test's side of the port first, then stops the process if it is still running and
    // waits for it.
    ~BenchDevice()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(kStartMs);
        }
    }

    // The path sits inside this object's own folder, so two devices never share a link path.
    QString link() const { return m_dir.filePath("COM1"); }
    // Opens on first use and keeps the descriptor. After closePort, the next call opens the link
    // again, which by then may point at a new device.
    int port()
    {
        if (m_fd < 0)
            m_fd = openPort(link());
        return m_fd;
    }
    void closePort()
    {
        ::close(m_fd);
        m_fd = -1;
    }
    // Stops it as Ctrl+C would; true when it ended cleanly.
    bool stop()
    {
        m_process.terminate();
        return finished();
    }
    // True only when the process has ended, within kStartMs if it is still running, with a normal
    // exit and code 0. A crash, a timeout or a nonzero code gives false.
    bool finished()
    {
        return (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kStartMs))
               && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // The lines it printed after the path, waiting until there are at least n.
    QStringList reports(int n)
    {
        // Output is gathered into m_reports across calls, so each call returns every report since
        // start, not just new ones. On the deadline it returns whatever lines there are, possibly
        // fewer than n.
        QDeadlineTimer deadline(kStartMs);
        for (;;) {
            m_reports += m_process.readAllStandardOutput();
            if (m_reports.count('\n') >= n || deadline.hasExpired())
                break;
            m_process.waitForReadyRead(50);
        }
        // Empty parts are skipped, so the trailing newline adds no empty report.
        return QString::fromLatin1(m_reports).split('\n', Qt::SkipEmptyParts);
    }
    // Standard error so far: absences as they happen, the summary at the end.
    QString errors()
    {
        // Standard error accumulates the same way, so each pattern is matched against everything
        // written so far.
        m_errors += m_process.readAllStandardError();
        return QString::fromLatin1(m_errors);
    }
    QByteArray summary() { return errors().toLatin1(); }
    // Waits until standard error shows the pattern.
    QRegularExpressionMatch waitForError(const QString &pattern)
    {
        const QRegularExpression re(pattern);
        QDeadlineTimer deadline(kStartMs);
        QRegularExpressionMatch match;
        // Each pass matches against the whole collected text, so a line written before this call
        // is found at once.
        while (!(match = re.match(errors())).hasMatch() && !deadline.hasExpired())
            pump();
        return match;
    }
    // After a hang-up: waits for the link to point at a device other than previous, and returns
    // it; empty when the program ends instead.
    QString waitForNewDevice(const QString &previous)
    {
        // Polls the link's target and passes over an empty one, which is what an absent link
        // gives. It gives up when the process has stopped or kStartMs has passed.
        QDeadlineTimer deadline(kStartMs);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            const QString target = QFileInfo(link()).symLinkTarget();
            if (!target.isEmpty() && target != previous)
                return target;
            pump();
        }
        return {};
    }
    // Milliseconds since start was called, not since the process began running.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

    QString slavePath;

private:
    // Lets a moment pass while the process's output is collected.
    void pump()
    {
        // When the process has stopped, waitForReadyRead returns at once, so the sleep keeps the
        // caller's loop from spinning.
        if (!m_process.waitForReadyRead(20))
            QThread::msleep(20);
    }

    // Declared first so that it is destroyed last, after the process whose link lives inside it.
    QTemporaryDir m_dir;
    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_reports;
    QByteArray m_errors;
    // -1 means no port is open.
    int m_fd = -1;
};

// Everything the device sends until it ends, reading on through its absences: after each hang-up
// the link is opened again once it points at the next device. devices counts those read from;
// arrivalsMs has, for each CR received, the milliseconds since reading began.
QByteArray acrossAbsences(BenchDevice &device, int *devices, QList<qint64> *arrivalsMs)
{
    QByteArray got;
    QString current = device.slavePath;
    QElapsedTimer clock;
    clock.start();
    *devices = 0;
    // One pass per pseudo-terminal: read until it hangs up, close it, then wait for the link to
    // change. The loop ends when the program exits and waitForNewDevice returns empty, or when the
    // link cannot be opened.
    while (!current.isEmpty() && device.port() >= 0) {
        ++*devices;
        bool hungUp = false;
        while (!hungUp) {
            // Short 20 ms reads keep each recorded arrival within about 20 ms of when its bytes
            // came.
            const QByteArray more = readPort(device.port(), 20, &hungUp);
            // Every CR in one chunk gets that chunk's time, so lines arriving together share a
            // timestamp.
            for (qsizetype k = 0; k < more.count('\r'); ++k)
                arrivalsMs->append(clock.elapsed());
            got += more;
            // Past 20 s the stream is dropped and empty is returned, which fails the caller's
            // comparison instead of hanging.
            if (clock.elapsed() > 20000)
                return {};
        }
        // Closed so that port() opens whatever the link points at next.
        device.closePort();
        current = device.waitForNewDevice(current);
    }
    return got;
}

// The whole stream of a device that ends by itself: read until it hangs up.
QByteArray wholeStream(const QStringList &args)
{
    BenchDevice device;
    // Returns empty when the device cannot start or its port cannot be opened.
    if (!device.start(args) || device.port() < 0)
        return {};
    bool hungUp = false;
    const QByteArray bytes = readPort(device.port(), 20000, &hungUp);
    // The bytes count only if the device hung up within 20 s and then exited cleanly; otherwise
    // the result is empty, which callers treat as failure.
    return hungUp && device.finished() ? bytes : QByteArray();
}

} // namespace

// Runs the program at the path in BENCH_DEVICE as child processes, and checks EngineModel and
// parseReplayText directly. Each data slot supplies rows for the slot of the same name.
class TestBenchDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void streams_data();
    void streams();
    void faultsShow_data();
    void faultsShow();
    void seedGivesSameStream();
    void pacing_data();
    void pacing();
    void setPointsReported();
    void rpmFollowsSetPoint();
    void portOpensAndClosesAtWill();
    void hangsUp();
    void wrongOptions_data();
    void wrongOptions();

    void rpmStepResponse_data();
    void rpmStepResponse();
    void temperatureUnderLoad_data();
    void temperatureUnderLoad();
    void temperatureCoolsBack();
    void heatLagOption_data();
    void heatLagOption();

    void replayParse_data();
    void replayParse();
    void replays_data();
    void replays();
    void replayKeepsTiming_data();
    void replayKeepsTiming();
    void replayRejects_data();
    void replayRejects();

    void dropsAndComesBack();
    void replayGoesOnAfterAbsence();

private:
    QByteArray m_plain;     // 200 lines without faults, the baseline of faultsShow
};

void TestBenchDevice::initTestCase()
{
    // Read once for the whole run. faultsShow checks each pattern against it, since a pattern
    // already found in a fault-free stream would prove nothing.
    m_plain = wholeStream({"--fast", "--count", "200", "--linger", "10"});
    // An empty baseline would let every "not without" check pass vacuously.
    QVERIFY(!m_plain.isEmpty());
}

void TestBenchDevice::streams_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("single");

    // Faults the recorder's assembly absorbs: the lines must come out whole.
    QTest::newRow("multi") << QStringList{} << false;
    QTest::newRow("single") << QStringList{"--framing", "single"} << true;
    QTest::newRow("multi, split, CR LF") << QStringList{"--split=1", "--crlf"} << false;
    QTest::newRow("single, CR ETX or ETX, line feeds inside")
        << QStringList{"--framing=single", "--cr-etx=0.5", "--etx=0.5", "--lf-inside=0.5"} << true;
    QTest::newRow("multi, NUL inside") << QStringList{"--nul=0.5"} << false;
}

void TestBenchDevice::streams()
{
    QFETCH(QStringList, args);
    QFETCH(bool, single);

    LineCutter cutter;
    // Every row must still give exactly the 200 lines asked for, so the assembly loses, splits or
    // merges no line under that fault.
    cutter.feed(wholeStream(args + QStringList{"--fast", "--count", "200", "--linger", "10"}));
    QCOMPARE(cutter.lines.size(), 200);

    // A field is five characters: five digits, or a minus sign and four digits.
    static const QString value = QStringLiteral("(\\d{5}|-\\d{4})");
    const QRegularExpression packet("^P\\d{5}$");
    // Single framing carries one tagged field per line; multi framing carries all four, in the
    // order V, A, R, C.
    const QRegularExpression reading(single ? QString("^[VARC]%1$").arg(value)
                                            : QString("^V%1A%1R%1C%1$").arg(value));
    // idle engine, no set-point, a few seconds of simulated time
    const QMap<char, QPair<int, int>> plausible{
        {'V', {110, 130}}, {'A', {120, 160}}, {'R', {560, 640}}, {'C', {210, 240}}};
    const char order[] = "VARC";
    int next = 0;
    int packets = 0;
    for (const QByteArray &line : std::as_const(cutter.lines)) {
        const QString text = QString::fromLatin1(line);
        if (packet.match(text).hasMatch()) {
            ++packets;
            continue;
        }
        QVERIFY2(reading.match(text).hasMatch(), line.constData());
        for (auto it = plausible.begin(); it != plausible.end(); ++it) {
            // field gives -1 for a tag that a single-field line lacks, which the range check lets
            // through.
            const int v = field(line, it.key());
            QVERIFY2(v == -1 || (v >= it.value().first && v <= it.value().second), line.constData());
        }
        if (single) {
            // Single lines must cycle V, A, R, C. Packets are skipped before this point, so they
            // do not advance next.
            QCOMPARE(line[0], order[next]);
            next = (next + 1) % 4;
        }
    }
    QVERIFY(packets >= 1 && packets <= 12);   // about one line in 50
}

void TestBenchDevice::faultsShow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pattern");   // found in the raw stream with the fault, not without

    // The characters a line may contain, so each pattern below demands a fault between two parts
    // of a line.
    const QString line = "[VARCP0-9-]";
    QTest::newRow("lower-case tag") << QStringList{"--lower=1"} << "[varcp](\\d{5}|-\\d{4})";
    QTest::newRow("NUL inside") << QStringList{"--nul=1"} << line + "\\x00" + line;
    QTest::newRow("line feeds inside") << QStringList{"--lf-inside=1"} << line + "\\n+" + line;
    QTest::newRow("CR LF") << QStringList{"--crlf"} << "\\d\\r\\n[VP]";
    QTest::newRow("CR ETX") << QStringList{"--cr-etx"} << "\\d\\r\\x03[VP]";
    QTest::newRow("ETX alone") << QStringList{"--etx"} << "\\d\\x03[VP]";
    // A run of 1500 bytes with neither CR nor ETX, which no regular line comes near.
    QTest::newRow("overlong") << QStringList{"--overlong", "1500,0.1"} << "[^\\r\\x03]{1500}";
    // A CR followed by neither V nor P, so something other than a reading or a packet starts a
    // line.
    QTest::newRow("garbage") << QStringList{"--garbage=1"} << "\\r[^VP]";
    // Any byte outside a line's characters and CR.
    QTest::newRow("garbage only") << QStringList{"--garbage-only"} << "[^VARCP0-9\\r-]";
}

void TestBenchDevice::faultsShow()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pattern);

    const QRegularExpression re(pattern);
    QVERIFY(re.isValid());
    // The pattern must be absent from the baseline, so finding it in the faulty stream is down to
    // the option.
    QVERIFY(!re.match(QString::fromLatin1(m_plain)).hasMatch());
    const QByteArray faulty = wholeStream(args + QStringList{"--fast", "--count", "200", "--linger", "10"});
    QVERIFY(!faulty.isEmpty());
    QVERIFY(re.match(QString::fromLatin1(faulty)).hasMatch());
}

void TestBenchDevice::seedGivesSameStream()
{
    // Split and garbage faults make the stream depend on random choices, so equal streams show the
    // seed fixes them.
    const QStringList args{"--fast", "--count", "100", "--linger", "10", "--split", "--garbage"};
    const QByteArray first = wholeStream(args);
    QVERIFY(!first.isEmpty());
    // Two runs without --seed must match byte for byte, so the default seed is fixed.
    QCOMPARE(wholeStream(args), first);
    const QByteArray seeded = wholeStream(args + QStringList{"--seed", "12345"});
    // A given seed must change the stream, and the "--seed=12345" form must match the
    // separate-argument form.
    QVERIFY(!seeded.isEmpty() && seeded != first);
    QCOMPARE(wholeStream(args + QStringList{"--seed=12345"}), seeded);
}

void TestBenchDevice::pacing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("minMs");     // from start to hang-up
    QTest::addColumn<int>("maxMs");

    // 39 lines of 25 bytes after the first at 1920 bytes/s: 0.51 s
    QTest::newRow("19200 baud") << QStringList{"--count", "40"} << 450 << 5000;
    // 9 lines of 7 bytes after the first at 120 bytes/s: 0.53 s
    QTest::newRow("1200 baud") << QStringList{"--framing", "single", "--baud", "1200", "--count", "10"} << 450 << 5000;
    // Six lines at 10 per second leave five gaps of 0.1 s, 0.5 s in all, hence at least 480 ms.
    QTest::newRow("10 lines/s") << QStringList{"--rate", "10", "--count", "6"} << 480 << 5000;
    // 26 s of line time at 19200 baud
    QTest::newRow("fast") << QStringList{"--fast", "--count", "2000"} << 0 << 5000;
}

void TestBenchDevice::pacing()
{
    QFETCH(QStringList, args);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    BenchDevice device;
    QVERIFY(device.start(args));
    QVERIFY(device.port() >= 0);
    bool hungUp = false;
    // Reads until the device hangs up after its last line. elapsedMs then spans start-up, pacing
    // and hang-up, which is why the upper bound is loose.
    readPort(device.port(), 10000, &hungUp);
    QVERIFY(hungUp);
    const qint64 ms = device.elapsedMs();
    QVERIFY2(ms >= minMs && ms <= maxMs, QByteArray::number(ms).constData());
    QVERIFY(device.finished());
}

void TestBenchDevice::setPointsReported()
{
    BenchDevice device;
    QVERIFY(device.start({"--fast"}));
    QVERIFY(device.port() >= 0);
    // Bytes around the range 1 to 99. 0x00 and 0x64 (100) sit just outside it and 0xFF far
    // outside; 0x01, 0x32 (50) and 0x63 (99) sit at its ends and middle.
    const char bytes[] = {0x00, 0x01, 0x32, 0x63, 0x64, char(0xFF)};
    // Bytes written to the pseudo-terminal reach the device, which judges each one as a possible
    // set-point.
    QCOMPARE(::write(device.port(), bytes, sizeof bytes), ssize_t(sizeof bytes));

    const QStringList expected{
        "ignored byte 0x00 (set-points are 1 to 99)",
        "set-point 1",
        "set-point 50",
        "set-point 99",
        "ignored byte 0x64 (set-points are 1 to 99)",
        "ignored byte 0xFF (set-points are 1 to 99)",
    };
    // Waits for as many report lines as bytes written, one report per byte.
    const QStringList reports = device.reports(int(expected.size()));
    QCOMPARE(untimed(reports), expected);
    // Reports must be in time order, matching the order the bytes were sent.
    for (qsizetype k = 1; k < reports.size(); ++k)
        QVERIFY(reportTime(reports[k - 1]) <= reportTime(reports[k]));
    QVERIFY(device.stop());
    // After stopping, the summary comes on standard error and counts accepted and ignored bytes
    // separately.
    QVERIFY2(device.summary().contains("3 set-points received, 3 other bytes ignored"), device.summary().constData());
}

void TestBenchDevice::rpmFollowsSetPoint()
{
    BenchDevice device;
    QVERIFY(device.start({"--fast"}));
    const int fd = device.port();
    QVERIFY(fd >= 0);

    LineCutter cutter;
    QDeadlineTimer deadline(kStartMs);
    // About 300 lines at idle give the rpm spread before any set-point.
    while (cutter.lines.size() < 300 && !deadline.hasExpired())
        cutter.feed(readPort(fd, 100));
    QVERIFY(cutter.lines.size() >= 300);
    QList<int> before;
    for (const QByteArray &line : std::as_const(cutter.lines))
        if (field(line, 'R') >= 0)
            before.append(field(line, 'R'));
    QVERIFY(*std::min_element(before.begin(), before.end()) > 560);
    QVERIFY(*std::max_element(before.begin(), before.end()) < 640);

    // Set-point 50 makes the target 1500 rpm, as rpmStepResponse checks on the model.
    const char setPoint = 50;
    QCOMPARE(::write(fd, &setPoint, 1), ssize_t(1));
    QCOMPARE(untimed(device.reports(1)), QStringList{"set-point 50"});

    // Read on until the engine has settled well past its lag (2 s of line time is ~150 lines).
    QList<int> after;
    // The index in after of the first reading at 1450 or above; -1 until then.
    qsizetype reached = -1;
    deadline.setRemainingTime(20000);
    // Reads on until 600 readings past that point, or until 20 s have passed.
    while ((reached < 0 || after.size() - reached < 600) && !deadline.hasExpired()) {
        // Lines are cleared each pass so only new ones are scanned. A partial line stays in the
        // assembly and completes on the next read.
        cutter.lines.clear();
        cutter.feed(readPort(fd, 50));
        for (const QByteArray &line : std::as_const(cutter.lines)) {
            if (field(line, 'R') < 0)
                continue;
            after.append(field(line, 'R'));
            if (reached < 0 && after.last() >= 1450)
                reached = after.size();
        }
    }
    QVERIFY(reached >= 0 && after.size() - reached >= 600);
    // The last 200 readings must lie within 35 rpm of 1500, so the rpm settled without drifting or
    // overshooting far.
    for (qsizetype k = after.size() - 200; k < after.size(); ++k)
        QVERIFY2(after[k] > 1465 && after[k] < 1535, QByteArray::number(after[k]).constData());
    // Over 100 readings between 700 and 1400 rpm show a gradual climb; a jump straight to the
    // target would leave almost none there.
    const auto between = std::count_if(after.begin(), after.end(), [](int rpm) { return rpm > 700 && rpm < 1400; });
    // about 4 s of line time from 700 to 1400 rpm: no jump
    QVERIFY2(between > 100, QByteArray::number(between).constData());
}

void TestBenchDevice::portOpensAndClosesAtWill()
{
    // A second folder, for a plain file that stands where a link would go.
    QTemporaryDir dir;
    BenchDevice device;
    // a link left by an earlier run is replaced
    QVERIFY(QFile::link("/nonexistent/pts", device.link()));
    QVERIFY(device.start({"--rate", "50"}));
    QCOMPARE(QFileInfo(device.link()).symLinkTarget(), device.slavePath);

    // Three rounds of open, read and close. At 50 lines/s a line comes every 20 ms, so 200 ms must
    // bring a CR, and closing the port must not end the device.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(device.port() >= 0);
        bool hungUp = true;
        QVERIFY(readPort(device.port(), 200, &hungUp).contains('\r'));
        QVERIFY(!hungUp);
        device.closePort();
    }
    QVERIFY(device.stop());
    // Stopping removes the link, so neither a file nor a dangling link is left at its path.
    QVERIFY(!QFileInfo::exists(device.link()) && !QFileInfo(device.link()).isSymLink());
    QVERIFY(device.summary().startsWith("bench-device: "));

    // a file that is not a link is never replaced
    const QString taken = dir.filePath("COM2");
    QFile file(taken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    QByteArray err;
    // Exit code 1 here, unlike the 2 that wrongOptions and replayRejects expect for refused
    // options and recordings.
    QCOMPARE(RunTool(QStringLiteral(BENCH_DEVICE), {"--link", taken, "--count", "1"}, nullptr, &err), 1);
    QVERIFY(err.contains("not a symbolic link"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file keeps its content: the device left it alone.
    QCOMPARE(file.readAll(), QByteArray("mine"));
}

void TestBenchDevice::hangsUp()
{
    BenchDevice device;
    // At 20 lines/s with a hang-up after 1 s, the port must close at about 1 s; 950 ms allows
    // timer slack and 4000 ms allows start-up.
    QVERIFY(device.start({"--rate", "20", "--hangup-after", "1"}));
    QVERIFY(device.port() >= 0);
    bool hungUp = false;
    const QByteArray got = readPort(device.port(), 5000, &hungUp);
    QVERIFY(hungUp);
    QVERIFY(got.contains('\r'));
    QVERIFY2(device.elapsedMs() >= 950 && device.elapsedMs() < 4000, QByteArray::number(device.elapsedMs()).constData());
    QVERIFY(device.finished());
    QVERIFY(device.summary().contains("hung up"));
    // The link is removed at hang-up too, not only on stop.
    QVERIFY(!QFileInfo(device.link()).isSymLink());
}

void TestBenchDevice::wrongOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    // Each message is a substring the error output must contain; the exit code in every row is 2.
    QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown option";
    QTest::newRow("framing") << QStringList{"--framing=triple"} << "--framing";
    QTest::newRow("baud zero") << QStringList{"--baud", "0"} << "--baud";
    QTest::newRow("count not a number") << QStringList{"--count", "12x"} << "--count";
    QTest::newRow("chance above 1") << QStringList{"--split=1.5"} << "--split";
    QTest::newRow("value missing") << QStringList{"--overlong"} << "needs a value";
    QTest::newRow("overlong chance") << QStringList{"--overlong", "100,0"} << "--overlong";
    QTest::newRow("switch with value") << QStringList{"--fast=1"} << "takes no value";
    QTest::newRow("heat lag zero") << QStringList{"--heat-lag", "0"} << "--heat-lag: expected seconds above 0";
    QTest::newRow("replay without a file") << QStringList{"--replay"} << "--replay needs a value";
    QTest::newRow("replay with stream options")
        << QStringList{"--replay", "r.csv", "--rate", "5", "--seed=1", "--heat-lag", "5"}
        << "so --rate, --seed and --heat-lag do not apply";
    QTest::newRow("replay with a fault") << QStringList{"--split", "--replay=r.csv"} << "so --split does not apply";
    QTest::newRow("speed zero") << QStringList{"--replay", "r.csv", "--speed", "0"} << "--speed: expected a factor above 0";
    QTest::newRow("speed without replay") << QStringList{"--speed", "2"} << "--speed is the pace of a replay";
    QTest::newRow("drop every zero") << QStringList{"--drop-every", "0"} << "--drop-every: expected seconds above 0";
    QTest::newRow("away without drops") << QStringList{"--away", "1"} << "it needs --drop-every";
}

void TestBenchDevice::wrongOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    QByteArray out;
    QByteArray err;
    QCOMPARE(RunTool(QStringLiteral(BENCH_DEVICE), args, &out, &err), 2);
    QVERIFY(out.isEmpty());     // no device was made
    QVERIFY2(err.contains(message.toLatin1()), err.constData());
}

namespace {

// Advances the model to t seconds in steps of dt.
double advanceTo(EngineModel &engine, double &t, double until, double dt)
{
    // The half-step margin absorbs rounding in t. With dt 0.25 and until 1.0, a t of 0.9999999
    // still takes a last step, while a t of 1.0 stops because 1.125 is not below 1.0. t is passed
    // by reference, so successive calls continue from where the last one stopped.
    while (t + dt / 2 < until) {
        engine.advance(dt);
        t += dt;
    }
    return t;
}

// Counting 10 bits per byte on the wire, 26 bytes at 19200 baud take 260 / 19200, about 13.5 ms.
constexpr double kLineSeconds = 26 * 10 / 19200.0;  // a multi-field line at 19200 baud

} // namespace

void TestBenchDevice::rpmStepResponse_data()
{
    QTest::addColumn<int>("before");        // set-point held until settled; 0: idle
    QTest::addColumn<int>("step");          // byte received at t = 0
    // In these rows the target is 30 times the set-point: 50 gives 1500, 10 gives 300 and 99 gives
    // 2970. The byte 100 leaves the previous target.
    QTest::addColumn<double>("target");     // rpm it must head for
    QTest::addColumn<double>("dt");         // simulated seconds per advance

    QTest::newRow("idle to 50, line by line") << 0 << 50 << 1500.0 << kLineSeconds;
    QTest::newRow("50 down to 10") << 50 << 10 << 300.0 << kLineSeconds;
    QTest::newRow("20 up to 99, long steps") << 20 << 99 << 2970.0 << 0.25;
    QTest::newRow("not a set-point: the target stays") << 50 << 100 << 1500.0 << kLineSeconds;
}

void TestBenchDevice::rpmStepResponse()
{
    QFETCH(int, before);
    QFETCH(int, step);
    QFETCH(double, target);
    QFETCH(double, dt);

    EngineModel engine;
    engine.setSetPoint(before);
    // Holding for 60 lag times leaves only exp(-60) of the step, so start is the settled rpm for
    // before.
    engine.advance(60 * EngineModel::kRpmLagSeconds);
    const double start = engine.trueRpm();
    engine.setSetPoint(step);
    QCOMPARE(engine.targetRpm(), target);

    // A fixed seed makes the noisy readings repeatable.
    std::mt19937 random(1);
    double t = 0;
    for (const double at : {0.5, 1.0, 2.0, 4.0, 8.0}) {
        advanceTo(engine, t, at, dt);
        // A first-order lag: after one lag time the rpm has covered 1 - exp(-1), about 63% of the
        // step; after five lag times, over 99%.
        const double expected = start + (target - start) * (1 - std::exp(-t / EngineModel::kRpmLagSeconds));
        // Within 0.5 rpm at both step sizes, so the result must not depend on how finely advance
        // is called.
        QVERIFY2(std::abs(engine.trueRpm() - expected) < 0.5,
                 qPrintable(QString("at %1 s: %2 rpm, not %3").arg(t).arg(engine.trueRpm()).arg(expected)));
        // The noisy reading stays within 20 rpm of the curve.
        QVERIFY(std::abs(engine.rpm(random) - expected) < 20);   // the reading: a little noise
    }
}

void TestBenchDevice::temperatureUnderLoad_data()
{
    QTest::addColumn<int>("setPoint");      // 0: idle
    QTest::addColumn<double>("heatLag");
    QTest::addColumn<double>("hold");       // seconds
    QTest::addColumn<double>("lowest");     // the temperature at the end lies in [lowest, highest]
    QTest::addColumn<double>("highest");

    QTest::newRow("99 passes 90 C within a minute and a half") << 99 << 60.0 << 90.0 << 90.0 << 132.0;
    QTest::newRow("85 passes 90 C within two minutes") << 85 << 60.0 << 120.0 << 90.0 << 104.0;
    // At 70 the temperature settles between 70 and 80 C and never reaches 90.
    QTest::newRow("70 settles below 90 C") << 70 << 60.0 << 3600.0 << 70.0 << 80.0;
    QTest::newRow("30 settles well below") << 30 << 60.0 << 3600.0 << 30.0 << 35.0;
    QTest::newRow("idle stays near the air") << 0 << 60.0 << 3600.0 << 22.0 << 27.0;
    QTest::newRow("a short heat lag: 90 C within seconds") << 99 << 1.0 << 10.0 << 90.0 << 132.0;
    // A heat lag ten times the default leaves the engine between 30 and 50 C after two minutes at
    // 99.
    QTest::newRow("a long heat lag: still warming") << 99 << 600.0 << 120.0 << 30.0 << 50.0;
}

void TestBenchDevice::temperatureUnderLoad()
{
    QFETCH(int, setPoint);
    QFETCH(double, heatLag);
    QFETCH(double, hold);
    QFETCH(double, lowest);
    QFETCH(double, highest);

    // The constructor argument is the heat lag in seconds, as the rows give it.
    EngineModel engine(heatLag);
    // A new model starts at the ambient temperature.
    QCOMPARE(engine.trueCelsius(), EngineModel::kAmbientCelsius);
    engine.setSetPoint(setPoint);
    double previous = engine.trueCelsius();
    for (double t = 0; t < hold; t += kLineSeconds) {
        engine.advance(kLineSeconds);
        // Checked at every line step: a temperature that fell while heating would mean
        // oscillation.
        QVERIFY(engine.trueCelsius() >= previous);  // climbs, never overshoots back
        previous = engine.trueCelsius();
    }
    QVERIFY2(previous >= lowest && previous <= highest, qPrintable(QString::number(previous)));
    std::mt19937 random(1);
    // celsiusTenths reports tenths of a degree, with noise of at most 0.3 C here.
    QVERIFY(std::abs(engine.celsiusTenths(random) - previous * 10) <= 3);
}

void TestBenchDevice::temperatureCoolsBack()
{
    EngineModel engine;
    engine.setSetPoint(99);
    // Ten minutes at 99 heats the engine past 120 C.
    engine.advance(600);
    QVERIFY(engine.trueCelsius() > 120);

    // Set-point 1 is the lowest accepted value.
    engine.setSetPoint(1);
    double previous = engine.trueCelsius();
    double t = 0;
    // Each checkpoint must be strictly cooler than the one before.
    for (const double at : {60.0, 120.0, 300.0, 600.0}) {
        advanceTo(engine, t, at, 1.0);
        QVERIFY(engine.trueCelsius() < previous);
        previous = engine.trueCelsius();
    }
    // After ten minutes the temperature is below 25 C but still above ambient.
    QVERIFY(previous > EngineModel::kAmbientCelsius && previous < 25);
}

void TestBenchDevice::heatLagOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("fewest");    // lines from the rpm passing 2000 to the temperature passing 90 C
    QTest::addColumn<int>("most");

    // a line is 13.5 ms of simulated time
    QTest::newRow("default: about a minute") << QStringList{} << 3000 << 6000;
    QTest::newRow("--heat-lag 1: a few seconds") << QStringList{"--heat-lag", "1"} << 1 << 1000;
}

void TestBenchDevice::heatLagOption()
{
    QFETCH(QStringList, args);
    QFETCH(int, fewest);
    QFETCH(int, most);

    BenchDevice device;
    QVERIFY(device.start(args + QStringList{"--fast"}));
    const int fd = device.port();
    QVERIFY(fd >= 0);
    const char setPoint = 99;
    QCOMPARE(::write(fd, &setPoint, 1), ssize_t(1));

    LineCutter cutter;
    // Line indices of the first reading with rpm 2000 or more and the first with C at 900 or more,
    // which is 90.0 C in tenths.
    qsizetype fast = -1;
    qsizetype hot = -1;
    QDeadlineTimer deadline(20000);
    while (hot < 0 && !deadline.hasExpired()) {
        // Lines are not cleared, so indices count from the start; only the lines new in this pass
        // are scanned.
        const qsizetype from = cutter.lines.size();
        cutter.feed(readPort(fd, 50));
        // Stops at the first hot line, so later lines cannot move hot.
        for (qsizetype k = from; k < cutter.lines.size() && hot < 0; ++k) {
            if (fast < 0 && field(cutter.lines[k], 'R') >= 2000)
                fast = k;
            if (field(cutter.lines[k], 'C') >= 900)
                hot = k;
        }
    }
    QVERIFY(fast >= 0 && hot > fast);
    QVERIFY2(hot - fast >= fewest && hot - fast <= most, QByteArray::number(hot - fast).constData());
}

void TestBenchDevice::replayParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<double>>("elapsed");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QString>("error");     // empty: parses

    // The nine columns the parser requires, in this order and spelling.
    const QByteArray header = "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n";
    QTest::newRow("header only") << header << QList<double>{} << QByteArrayList{} << "";
    // Rows with anything in the event column are left out, whether the event is a known one or
    // not. Rows with an empty event give a replay line with their elapsed_s.
    QTest::newRow("events are left out")
        << header + "t,0.000,,,,,,start,\n"
                    "t,0.120,12.1,2.55,1500,25.3,50,,V00121A00255R01500C00253\n"
                    "t,0.130,,,,,60,setpoint,\n"
                    "t,2.500,,,,,,device-lost,\n"
                    "t,2.750,,,,,,,P00007\n"
                    "t,3.000,,,,,,a-later-kind,\n"
                    "t,3.000,,,,,,stop,\n"
        << QList<double>{0.12, 2.75} << QByteArrayList{"V00121A00255R01500C00253", "P00007"} << "";
    // Quoting as in CSV: a quoted field may hold commas, and a doubled quote stands for one quote.
    QTest::newRow("quoted fields: commas, doubled quotes")
        << header + "\"14:00:00,5\",1.5,,,,,,,\"V001,\"\"2\"\"\"\n" << QList<double>{1.5}
        << QByteArrayList{"V001,\"2\""} << "";
    // \xHH escapes in upper or lower case hex decode to raw bytes, including a backslash and NUL.
    // The expected value takes 8 bytes explicitly and adds the NUL separately. "d" is a separate
    // literal so it is not read as another hex digit of \xFF.
    QTest::newRow("escaped bytes, either case")
        << header + "t,0,,,,,,,a\\x5Cb\\x0dc\\xE9\\xffd\\x00\n" << QList<double>{0}
        << QByteArrayList{QByteArray("a\\b\rc\xE9\xFF" "d", 8) + '\0'} << "";
    QTest::newRow("CR LF line ends")
        << QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\r\nt,0.5,,,,,,,V1\r\nt,0.6,,,,,,,V2\r\n")
        << QList<double>{0.5, 0.6} << QByteArrayList{"V1", "V2"} << "";
    QTest::newRow("no line end after the last row")
        << header + "t,0.5,,,,,,,V1" << QList<double>{0.5} << QByteArrayList{"V1"} << "";
    QTest::newRow("a line break inside quotes")
        << header + "\"14:00\n:00\",0.5,,,,,,,V1\n" << QList<double>{0.5} << QByteArrayList{"V1"} << "";
    // An empty line field still gives a replay line, an empty one.
    QTest::newRow("an empty line received") << header + "t,0.5,,,,,,,\n" << QList<double>{0.5} << QByteArrayList{""}
                                            << "";
    // A UTF-8 byte order mark before the header is skipped.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + header + "t,0.5,,,,,,,V1\n" << QList<double>{0.5}
                                     << QByteArrayList{"V1"} << "";

    const QList<double> none;
    const QByteArrayList nothing;
    // Error messages start with a row number, and the header is row 1.
    QTest::newRow("empty file") << QByteArray() << none << nothing << "row 1: the header is missing";
    QTest::newRow("header in other words")
        << QByteArray("time,elapsed_s,V,A,rpm,C,setpoint,event,line\n") << none << nothing << "row 1: the header is";
    QTest::newRow("header with a column more")
        << QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line,x\n") << none << nothing << "row 1: the header is";
    // Rows count from the header, so the second data row is row 3.
    QTest::newRow("a field short") << header + "t,0,,,,,,,V1\nt,1,,,,,,V2\n" << none << nothing << "row 3: 8 fields, not 9";
    QTest::newRow("a field more") << header + "t,0,,,,,,,V1,\n" << none << nothing << "row 2: 10 fields, not 9";
    // A blank line counts as a row of one empty field.
    QTest::newRow("blank line") << header + "t,0,,,,,,,V1\n\nt,1,,,,,,,V2\n" << none << nothing
                                << "row 3: 1 field, not 9";
    QTest::newRow("elapsed not a number") << header + "t,1.5s,,,,,,,V1\n" << none << nothing
                                          << "row 2: elapsed_s \"1.5s\" is not a number of seconds";
    QTest::newRow("elapsed negative") << header + "t,-0.5,,,,,,,V1\n" << none << nothing << "row 2: elapsed_s \"-0.5\"";
    QTest::newRow("elapsed missing") << header + "t,,,,,,,,V1\n" << none << nothing << "row 2: elapsed_s \"\"";
    // A backslash must start \x followed by two hex digits; here the newline follows a single
    // digit.
    QTest::newRow("escape with one hex digit") << header + "t,0,,,,,,,V\\x4\n" << none << nothing
                                               << "row 2: line \"V\\x4\" has a backslash";
    QTest::newRow("escape not hex") << header + "t,0,,,,,,,V\\x4g1\n" << none << nothing << "row 2: line";
    QTest::newRow("backslash not an escape") << header + "t,0,,,,,,,V\\n1\n" << none << nothing << "row 2: line";
    QTest::newRow("quote not closed") << header + "t,0,,,,,,,\"V1\n" << none << nothing
                                      << "row 2: a quoted field is not closed";
    QTest::newRow("text after a closing quote") << header + "t,0,,,,,,,\"V1\"x\n" << none << nothing
                                                << "row 2: a closing double quote";
    QTest::newRow("quote inside a field") << header + "t,0,,,,,,,V\"1\n" << none << nothing
                                          << "row 2: a double quote inside";
    // A lone CR is neither a field nor a line end and is refused.
    QTest::newRow("carriage return alone") << header + "t,0,,,,,,,V1\rt,1,,,,,,,V2\n" << none << nothing
                                           << "row 2: a carriage return";
    // rows are records, not lines of the file
    QTest::newRow("row after a quoted line break") << header + "\"a\nb\",0,,,,,,,V1\nt,x,,,,,,,V2\n" << none
                                                   << nothing << "row 3: elapsed_s";
}

void TestBenchDevice::replayParse()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<double>, elapsed);
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, error);

    // Pre-filled with a sentinel. On failure it must stay as it was, one entry; on success the
    // result must hold just the parsed lines, so the sentinel must be gone.
    std::vector<ReplayLine> parsed{{9, "untouched"}};
    std::string message;
    const bool ok = parseReplayText(text.toStdString(), parsed, message);
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QVERIFY2(QString::fromStdString(message).startsWith(error), message.c_str());
        // The message is a single line.
        QVERIFY(!QString::fromStdString(message).contains('\n'));
        QCOMPARE(parsed.size(), size_t(1));
        return;
    }
    QList<double> gotElapsed;
    QByteArrayList gotLines;
    for (const ReplayLine &line : parsed) {
        gotElapsed.append(line.elapsed);
        gotLines.append(QByteArray::fromStdString(line.bytes));
    }
    QCOMPARE(gotElapsed, elapsed);
    QCOMPARE(gotLines, lines);
}

namespace {

// A recording as the recorder writes it, with received lines that need quoting and escaping.
const QByteArray kRecording = "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n"
                              "2024-06-11 14:00:00.000,0.000,,,,,,start,\n"
                              "2024-06-11 14:00:00.120,0.120,12.1,2.55,1500,25.3,50,,V00121A00255R01500C00253\n"
                              "2024-06-11 14:00:00.130,0.130,,,,,60,setpoint,\n"
                              "2024-06-11 14:00:00.250,0.250,,,,,60,,\"P00001,\"\"quoted\"\"\"\n"
                              "2024-06-11 14:00:00.300,0.300,,,,,60,device-lost,\n"
                              "2024-06-11 14:00:00.400,0.400,,,,,60,,a\\x5Cb\\x0Dc\\xE9\\xFF\\x00d\n"
                              "2024-06-11 14:00:00.500,0.500,,,,,60,stop,\n";

// The bytes the device must send for kRecording: the three rows without an event, each ending in
// CR, 25 + 16 + 10 = 51 bytes. The NUL is appended on its own because a C string given to
// QByteArray ends at its first NUL. The CR inside the third line is sent as recorded.
QByteArray recordedBytes()
{
    return QByteArray("V00121A00255R01500C00253\r" "P00001,\"quoted\"\r" "a\\b\rc\xE9\xFF") + '\0' + "d\r";
}

} // namespace

void TestBenchDevice::replays_data()
{
    QTest::addColumn<QByteArray>("recording");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("summary");

    // Only three of the seven rows carry a received line, so 3 of 3.
    QTest::newRow("commas, quotes, backslashes, high bytes; events left out")
        << kRecording << recordedBytes() << "3 of 3 recorded lines, 51 bytes sent";
    QTest::newRow("CR LF line ends") << QByteArray(kRecording).replace("\n", "\r\n") << recordedBytes()
                                     << "3 of 3 recorded lines";
    // A header alone gives no bytes and still ends normally.
    QTest::newRow("header only: nothing sent") << QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\n")
                                               << QByteArray() << "0 of 0 recorded lines, 0 bytes sent";
}

void TestBenchDevice::replays()
{
    QFETCH(QByteArray, recording);
    QFETCH(QByteArray, expected);
    QFETCH(QString, summary);

    QTemporaryDir dir;
    const QString file = writeFile(dir, "recording.csv", recording);
    QVERIFY(!file.isEmpty());
    BenchDevice device;
    // At speed 10 the 0.5 s recording plays in 0.05 s.
    QVERIFY(device.start({"--replay", file, "--speed", "10", "--linger", "10"}));
    QVERIFY(device.port() >= 0);
    bool hungUp = false;
    // Exactly these bytes and then a hang-up, with nothing added or left out.
    QCOMPARE(readPort(device.port(), 10000, &hungUp), expected);
    QVERIFY(hungUp);
    QVERIFY(device.finished());
    QVERIFY2(device.summary().contains(summary.toLatin1()), device.summary().constData());
}

void TestBenchDevice::replayKeepsTiming_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("gap");    // seconds between the two lines in the recording

    // Each row takes a second when the speed is heeded; ignoring it gives 4 s or 0.5 s.
    QTest::newRow("as recorded") << QStringList{} << 1.0;
    QTest::newRow("4 times faster") << QStringList{"--speed", "4"} << 4.0;
    QTest::newRow("half as fast") << QStringList{"--speed=0.5"} << 0.5;
}

void TestBenchDevice::replayKeepsTiming()
{
    QFETCH(QStringList, args);
    QFETCH(double, gap);

    QTemporaryDir dir;
    const QString file = writeFile(dir, "recording.csv",
                                   QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\n"
                                              "t,0.000,,,,,,,FIRST\n")
                                       + "t," + QByteArray::number(gap, 'f', 3) + ",,,,,,,SECOND\n");
    BenchDevice device;
    // the wait: the port is open before the first line goes out
    QVERIFY(device.start(args + QStringList{"--replay", file, "--wait", "0.5"}));
    const int fd = device.port();
    QVERIFY(fd >= 0);

    QByteArray got;
    // Starts once FIRST is seen, at the end of a 20 ms read, so the measured gap is accurate to
    // about one read slice.
    QElapsedTimer sinceFirst;
    while (!got.contains("SECOND\r") && device.elapsedMs() < 20000) {
        got += readPort(fd, 20);
        if (!sinceFirst.isValid() && got.contains("FIRST\r"))
            sinceFirst.start();
    }
    // Nothing but the two lines, each ending in CR.
    QCOMPARE(got, QByteArray("FIRST\rSECOND\r"));
    const qint64 ms = sinceFirst.elapsed();
    QVERIFY2(ms >= 800 && ms < 3000, QByteArray::number(ms).constData());
}

void TestBenchDevice::replayRejects_data()
{
    QTest::addColumn<QString>("name");      // of the file in a fresh folder; empty: none made
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    // The error carries the system's reason after the file name.
    QTest::newRow("no such file") << "" << QByteArray() << "missing.csv: cannot read it: No such file";
    QTest::newRow("another header") << "other.csv" << QByteArray("time;elapsed_s;line\nt;0;V1\n")
                                    << "other.csv: row 1: the header is \"time;elapsed_s;line\"";
    // Rows 2 and 3 are valid, yet the error at row 4 refuses the whole file before anything is
    // sent.
    QTest::newRow("malformed row after good ones")
        << "cut.csv" << QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\nt,0,,,,,,,V1\nt,1,,,,,,,V2\nt,2,,,")
        << "cut.csv: row 4: 5 fields, not 9";
}

void TestBenchDevice::replayRejects()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);

    QTemporaryDir dir;
    // Without a name, a path in the empty folder that is never created.
    const QString file = name.isEmpty() ? dir.filePath("missing.csv") : writeFile(dir, name, text);
    QVERIFY(!file.isEmpty());
    const QString link = dir.filePath("COM1");
    QByteArray out;
    QByteArray err;
    QCOMPARE(RunTool(QStringLiteral(BENCH_DEVICE), {"--replay", file, "--link", link}, &out, &err), 2);
    QVERIFY(out.isEmpty());     // no device was made, nothing sent
    // Refused before a link was made.
    QVERIFY(!QFileInfo(link).isSymLink());
    // A single line of error output, prefixed with the program name and the file's full path.
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("bench-device: " + QFile::encodeName(dir.path()) + "/" + message.toLatin1()), err.constData());
}

void TestBenchDevice::dropsAndComesBack()
{
    BenchDevice device;
    // At 50 lines/s, away for 1 s every 1.5 s.
    QVERIFY(device.start({"--rate", "50", "--drop-every", "1.5", "--away", "1"}));
    const QString first = device.slavePath;
    QCOMPARE(QFileInfo(device.link()).symLinkTarget(), first);
    QVERIFY(device.port() >= 0);
    const char before = 20;
    // Set-point 20 is sent before the absence, so its report must come before it.
    QCOMPARE(::write(device.port(), &before, 1), ssize_t(1));

    // The recorder sees its port go, and the link with it.
    bool hungUp = false;
    // The first device must have streamed lines before it hangs up.
    QVERIFY(readPort(device.port(), 10000, &hungUp).contains('\r'));
    QVERIFY(hungUp);
    // The announcement on standard error carries the time of leaving, kept to compare with the
    // return.
    const QRegularExpressionMatch away = device.waitForError("device away at (\\d+\\.\\d{3}) s for 1\\.0 s\\n");
    QVERIFY2(away.hasMatch(), qPrintable(device.errors()));
    device.closePort();
    QDeadlineTimer deadline(kStartMs);
    // While the device is away the link is removed; waits up to kStartMs for that.
    while (QFileInfo(device.link()).isSymLink() && !deadline.hasExpired())
        QThread::msleep(10);
    QVERIFY(!QFileInfo(device.link()).isSymLink());

    // It comes back as another pseudo-terminal behind the same link, and streams on.
    const QString second = device.waitForNewDevice(first);
    QVERIFY(!second.isEmpty());
    const QRegularExpressionMatch back = device.waitForError("device back at (\\d+\\.\\d{3}) s on (\\S+)\\n");
    QVERIFY2(back.hasMatch(), qPrintable(device.errors()));
    // The back message names the pseudo-terminal the link now points at.
    QCOMPARE(back.captured(2), second);
    // The two announced times lie at least the 1 s away apart.
    QVERIFY(back.captured(1).toDouble() - away.captured(1).toDouble() >= 1);
    QVERIFY(device.port() >= 0);
    LineCutter cutter;
    // 300 ms at 50 lines/s is about 15 lines. At least 3 must arrive, and each must be a whole
    // reading or packet, none cut by the switch.
    cutter.feed(readPort(device.port(), 300));
    QVERIFY(cutter.lines.size() >= 3);
    const QRegularExpression whole("^(V\\d{5}A\\d{5}R\\d{5}C\\d{5}|P\\d{5})$");
    for (const QByteArray &line : std::as_const(cutter.lines))
        QVERIFY2(whole.match(QString::fromLatin1(line)).hasMatch(), line.constData());

    // Set-points are heard on the new device, and each report is placed against the absence.
    const char after = 40;
    QCOMPARE(::write(device.port(), &after, 1), ssize_t(1));
    // reports accumulates from start, so the first entry is the report of 20 sent before the
    // absence.
    const QStringList reports = device.reports(2);
    QCOMPARE(untimed(reports), QStringList({"set-point 20", "set-point 40"}));
    QVERIFY(reportTime(reports[0]) <= away.captured(1).toDouble());
    QVERIFY(reportTime(reports[1]) >= back.captured(1).toDouble());

    QVERIFY(device.stop());
    // The summary after stopping gives each absence with one-decimal times and the device it came
    // back on.
    const QRegularExpression summary("device away at \\d+\\.\\d s for \\d+\\.\\d s; back on " + QRegularExpression::escape(second));
    QVERIFY2(summary.match(device.errors()).hasMatch(), qPrintable(device.errors()));
}

void TestBenchDevice::replayGoesOnAfterAbsence()
{
    // 15 lines 0.1 s apart; the device goes away for a second after the tenth, and the replay
    // resumes with the eleventh: none is lost or sent twice, and those due while it was away
    // keep their spacing instead of coming all at once.
    QByteArray recording = "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n";
    QByteArray expected;
    for (int k = 0; k < 15; ++k) {
        // The names L00 to L14 all differ, so a lost or doubled line changes the bytes compared.
        const QByteArray line = "L" + QByteArray::number(k).rightJustified(2, '0');
        recording += "t," + QByteArray::number(k * 0.1, 'f', 3) + ",,,,,,," + line + "\n";
        expected += line + '\r';
    }
    QTemporaryDir dir;
    const QString file = writeFile(dir, "recording.csv", recording);
    BenchDevice device;
    // A drop at 0.95 s falls between the tenth line at 0.9 s and the eleventh at 1.0 s.
    QVERIFY(device.start({"--replay", file, "--drop-every", "0.95", "--away", "1", "--linger", "10"}));
    int devices = 0;
    QList<qint64> arrivalsMs;
    QCOMPARE(acrossAbsences(device, &devices, &arrivalsMs), expected);
    // Two devices: the first one and the one after the single absence.
    QCOMPARE(devices, 2);
    QCOMPARE(arrivalsMs.size(), 15);
    // The eleventh to fifteenth lines span 0.4 s in the recording. At least 350 ms between their
    // arrivals shows they kept their spacing rather than coming in one burst.
    QVERIFY2(arrivalsMs[14] - arrivalsMs[10] >= 350, QByteArray::number(arrivalsMs[14] - arrivalsMs[10]).constData());
    QVERIFY(device.finished());
    QVERIFY2(device.summary().contains("15 of 15 recorded lines"), device.summary().constData());
}

// Creates a core application without a GUI before running the slots.
QTEST_GUILESS_MAIN(TestBenchDevice)
#include "tst_benchdevice.moc"
