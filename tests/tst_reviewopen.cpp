// Opening files for review: every recording the recorder writes (whole, killed, after a power
// loss, with device gaps, simulated, a program's run), the chart's saved data, and files that
// are refused or partly unreadable, each read in pieces of several sizes with the same result.
#include "Fixtures.h"
#include "RecordingScript.h"
#include "ReviewFixture.h"

#include "recording/ChartExport.h"
#include "review/RunText.h"

#include <QFileInfo>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>

namespace {

// What a file opens as.
struct Expected
{
    bool accepted = true;
    QString why;          // a part of the reason it is refused
    qint64 rows = 0;
    qint64 lines = 0;
    qint64 readings = 0;
    qint64 faults = 0;
    qint64 firstFaultLine = 0;
    bool torn = false;
    qint64 zeros = 0;
    bool stopped = false;
    int events = 0;
};

// Every file is read with the loader's own chunk size and with 7 and 100 bytes, so that rows,
// quotes and line ends fall across chunk boundaries; each size must give the same facts.
const qint64 kChunkSizes[] = {TRecordingLoader::kChunkBytes, 7, 100};

// Every LF is replaced, the header's included, so the whole file ends its lines in CR LF.
QByteArray withCrLf(QByteArray bytes)
{
    return bytes.replace("\n", "\r\n");
}

// The bytes without their last row's last few bytes: a recorder killed while writing it.
QByteArray cutInLastRow(const QByteArray &bytes, int cut)
{
    // cut counts bytes from the end, and the final line end is one of them: cut 10 drops the
    // newline and the last nine bytes of the stop row, leaving it without a line end.
    return bytes.left(bytes.size() - cut);
}

// bytes with extra inserted before the line with the number line (the header is line 1).
QByteArray insertLine(const QByteArray &bytes, int line, const QByteArray &extra)
{
    qsizetype at = 0;
    for (int n = 1; n < line; ++n)
        at = bytes.indexOf('\n', at) + 1;
    return bytes.left(at) + extra + bytes.mid(at);
}

} // namespace

// Lets Expected be carried in a QTest data column, which stores its values in QVariant.
Q_DECLARE_METATYPE(Expected)

class TestReviewOpen : public QObject
{
    Q_OBJECT

private slots:
    // Writes the recordings that the data rows and the single tests reuse; it runs once before
    // every other slot.
    void initTestCase();
    void opens_data();
    void opens();
    void gapsBreakEveryTrace();
    void setpointIsAStep();
    void programRowsAreKept();
    void savedDataStartAtTheirFirstRow();
    void namesTheFirstFaults();
    void fileIsOnlyRead();
    void cancelEndsTheWorkers();

private:
    // Writes bytes under name in m_dir and returns the path; a second call with the same name
    // replaces the file.
    QString write(const QString &name, const QByteArray &bytes);

    // Every recording and every file under test lives here.
    QTemporaryDir m_dir;
    // Bytes of the recordings made in initTestCase, kept so that data rows can alter them without
    // writing them again.
    QByteArray m_plain;
    QByteArray m_gaps;
    QByteArray m_simulation;
    QByteArray m_program;
    QByteArray m_packets;
};

QString TestReviewOpen::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    // Any file an earlier test left under this name goes first, so only the new bytes are read.
    QFile::remove(path);
    WriteTestFile(path, bytes);
    return path;
}

// Real recordings, each with rows a tenth of a second apart.
void TestReviewOpen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    {
        RecordingScript s;
        s.Open(m_dir.filePath("plain.csv"), BenchConfig());
        // Advance takes milliseconds, as the rows a tenth of a second apart show.
        s.Advance(500);
        // A set-point row is counted as an event: plain opens with three events, start, set-point
        // and stop.
        s.Setpoint(40);
        for (int i = 0; i < 60; ++i) {
            s.Advance(100);
            // The four readings change on each line, so no two lines are alike.
            s.Line(12.4 - 0.01 * i, 1.39 + 0.01 * i, 600 + i, 22 + 0.1 * i);
        }
        // Close writes the stop row that makes the run count as stopped.
        s.Close();
        m_plain = ReadTestFile(m_dir.filePath("plain.csv"));
    }
    {
        RecordingScript s;
        s.Open(m_dir.filePath("gaps.csv"), BenchConfig());
        for (int i = 0; i < 20; ++i) {
            s.Advance(100);
            s.Line(12, 1.5, 600, 22);
        }
        // The device is lost and back 5000 ms apart; gapsBreakEveryTrace expects this span as the
        // lost event's Until minus its X, and a break in every trace between readings 20 and 21.
        s.Event(TRecordEvent::DeviceLost, "COM1: /dev/pts/4 went away");
        s.Advance(5000);
        s.Event(TRecordEvent::DeviceBack, "COM1: /dev/pts/5");
        for (int i = 0; i < 20; ++i) {
            s.Advance(100);
            s.Line(12, 1.5, 600, 22);
        }
        s.Close();
        m_gaps = ReadTestFile(m_dir.filePath("gaps.csv"));
    }
    {
        RecordingScript s;
        s.Open(m_dir.filePath("simulation.csv"), BenchConfig());
        // Simulation on and off are events of their own: with start and stop the run has four.
        s.Event(TRecordEvent::SimulationOn);
        for (int i = 0; i < 10; ++i) {
            s.Advance(1000);
            s.Line(10, 1, 1000, 20);
        }
        s.Event(TRecordEvent::SimulationOff);
        s.Close();
        m_simulation = ReadTestFile(m_dir.filePath("simulation.csv"));
    }
    {
        RecordingScript s;
        s.Open(m_dir.filePath("program.csv"), BenchConfig());
        // The first step event comes 2000 ms after the start; programRowsAreKept reads it back as
        // Step1X.
        s.Advance(2000);
        // The first step event carries the program's file, which programRowsAreKept expects in
        // ProgramFile.
        s.Event(TRecordEvent::Step, "program /bench/programs/steps.txt");
        s.Setpoint(20);
        s.Event(TRecordEvent::Step, "step 1: hold 20 30, set-point 20");
        for (int i = 0; i < 30; ++i) {
            s.Advance(1000);
            s.Line(12.4, 1.4, 600, 23);
        }
        s.Setpoint(40);
        s.Event(TRecordEvent::Step, "step 2: hold 40 30, set-point 40");
        for (int i = 0; i < 10; ++i) {
            s.Advance(1000);
            s.Line(12.3, 2.1, 1200, 91);
        }
        // The limit trip and the set-point of 1 share one instant, so setpointIsAStep sees 40 and
        // then 1 at the same X.
        s.Event(TRecordEvent::Limit, "C 91 above its maximum 90");
        s.Setpoint(1);
        // The stop row's detail, read back as StopDetail.
        s.Close("program ended: limit");
        m_program = ReadTestFile(m_dir.filePath("program.csv"));
    }
    {
        // single-packet framing: a line carries one channel
        RecordingScript s;
        s.Open(m_dir.filePath("packets.csv"), BenchConfig());
        for (int i = 0; i < 12; ++i) {
            s.Advance(50);
            // A NaN channel is left empty in the line, so line i carries only channel i % 4: 12
            // lines give 12 readings.
            const double nan = std::nan("");
            s.Line(i % 4 == 0 ? 12.0 : nan, i % 4 == 1 ? 1.5 : nan, i % 4 == 2 ? 600.0 : nan, i % 4 == 3 ? 22.0 : nan,
                   "V00120");
        }
        s.Close();
        m_packets = ReadTestFile(m_dir.filePath("packets.csv"));
    }
}

void TestReviewOpen::opens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Expected>("expected");

    // start + set-point + 60 lines + stop
    const Expected plain{true, {}, 63, 60, 240, 0, 0, false, 0, true, 3};
    QTest::newRow("plain") << m_plain << plain;
    // CR LF line ends and a leading UTF-8 byte-order mark must open exactly as the plain file
    // does.
    QTest::newRow("CRLF line ends, as a spreadsheet saves it") << withCrLf(m_plain) << plain;
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF") + m_plain << plain;
    // the stop row is cut: everything before it stays
    QTest::newRow("killed: torn last row") << cutInLastRow(m_plain, 10)
                                           << Expected{true, {}, 62, 60, 240, 0, 0, true, 0, false, 2};
    // lastIndexOf from size - 2 finds the newline before the stop row, so the cut is that row's
    // length with its line end: the file ends cleanly after the last line, not torn and not
    // stopped.
    QTest::newRow("killed between rows") << cutInLastRow(m_plain, m_plain.size() - m_plain.lastIndexOf('\n', m_plain.size() - 2) - 1)
                                         << Expected{true, {}, 62, 60, 240, 0, 0, false, 0, false, 2};
    // The 8192 NUL bytes after the torn row are counted as trailing zeros, not as faulty rows.
    QTest::newRow("power loss: torn row, then NUL blocks")
        << cutInLastRow(m_plain, 10) + QByteArray(8192, '\0')
        << Expected{true, {}, 62, 60, 240, 0, 0, true, 8192, false, 2};
    // start + 40 lines + lost + back + stop
    QTest::newRow("device gaps") << m_gaps << Expected{true, {}, 44, 40, 160, 0, 0, false, 0, true, 4};
    // 10 lines plus start, simulation on, simulation off and stop make 14 rows.
    QTest::newRow("simulation") << m_simulation << Expected{true, {}, 14, 10, 40, 0, 0, false, 0, true, 4};
    // start, program, set-point, step 1, 30 lines, set-point, step 2, 10 lines, limit, set-point, stop
    QTest::newRow("a program's run") << m_program << Expected{true, {}, 49, 40, 160, 0, 0, false, 0, true, 9};
    // 12 lines plus start and stop make 14 rows, but each line carries one reading.
    QTest::newRow("single packets") << m_packets << Expected{true, {}, 14, 12, 12, 0, 0, false, 0, true, 2};

    // Ten instants one second apart, each carrying every channel, with Y = ch * 10 + i.
    std::vector<TChartPoint> points[kChannelCount];
    for (int i = 0; i < 10; ++i) {
        for (int ch = 0; ch < kChannelCount; ++ch)
            points[ch].push_back({46000.5 + i / 86400.0, double(ch * 10 + i)});
    }
    // Ten rows of all four channels plus this row of C alone give 11 rows and 41 readings.
    points[chC].push_back({46000.5 + 10 / 86400.0, 30});   // a row of C alone
    // The converter turns chart days into epoch milliseconds less one hour, with an offset of 3600
    // seconds.
    const QByteArray saved = ExportChartCsv(points, [](double days) {
        return TWallTime{qint64(std::llround((days - 25569) * 86400000.0)) - 3600000, 3600};
    });
    // Saved chart data has no events and no stop row.
    QTest::newRow("saved chart data") << saved << Expected{true, {}, 11, 11, 41, 0, 0, false, 0, false, 0};

    QTest::newRow("an unreadable row") << insertLine(m_plain, 5, "2026-12-12T15:19:31.000+01:00,0.9,12.x,,,,40,,\n")
                                       << Expected{true, {}, 63, 60, 240, 1, 5, false, 0, true, 3};
    QTest::newRow("a row with a field short") << insertLine(m_plain, 10, "2026-12-12T15:19:31.000+01:00,0.9,12,1,600,22,40,\n")
                                              << Expected{true, {}, 63, 60, 240, 1, 10, false, 0, true, 3};
    QTest::newRow("an unknown event") << insertLine(m_plain, 3, "2026-12-12T15:19:31.000+01:00,0.9,,,,,40,reboot,\n")
                                      << Expected{true, {}, 63, 60, 240, 1, 3, false, 0, true, 3};
    // A header alone, with or without its line end, opens as an empty run.
    QTest::newRow("header only") << QByteArray(kRecordingHeader) << Expected{true, {}, 0, 0, 0, 0, 0, false, 0, false, 0};
    QTest::newRow("header without its line end")
        << QByteArray(kRecordingHeader).chopped(1) << Expected{true, {}, 0, 0, 0, 0, 0, false, 0, false, 0};
    // a Latin-1 byte, as a spreadsheet saving in its own encoding writes an accented letter
    QTest::newRow("not UTF-8 in a detail")
        << insertLine(m_plain, 3, "2026-12-12T15:19:31.000+01:00,0.9,,,,,40,config,caf\xE9\n")
        << Expected{true, {}, 64, 60, 240, 0, 0, false, 0, true, 4};

    // For refused files only the reason is checked; it must contain this text.
    QTest::newRow("empty") << QByteArray() << Expected{false, "empty"};
    QTest::newRow("wrong header") << QByteArray("a,b,c\n1,2,3\n")
                                  << Expected{false, "its first line is \"a,b,c\""};
    QTest::newRow("a steps file") << QByteArray("step,command,setpoint,start,duration_s,count\n")
                                  << Expected{false, "a steps file"};
    // The length is given because the UTF-16 bytes hold NULs that would end a C string.
    QTest::newRow("UTF-16, as a spreadsheet saves Unicode text")
        << QByteArray("\xFF\xFEt\0i\0m\0e\0", 10) << Expected{false, "UTF-16"};
    // 7919 is odd, so over each 256 consecutive i the pattern takes every byte value once.
    QByteArray garbage;
    for (int i = 0; i < 10000; ++i)
        garbage.append(char((i * 7919 + 13) % 256));
    QTest::newRow("binary garbage") << garbage << Expected{false, "binary"};
    // 20000 bytes with no newline: the first line is refused for its length.
    QTest::newRow("a long first line") << QByteArray(20000, 'x') << Expected{false, "longer than"};
}

void TestReviewOpen::opens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Expected, expected);
    // Every data row writes to the same name, replacing the file of the row before.
    const QString path = write(QStringLiteral("file.csv"), bytes);
    for (const qint64 chunkBytes : kChunkSizes) {
        const std::unique_ptr<LoadedRun> loaded = LoadRun(path, chunkBytes);
        const QByteArray where = "chunks of " + QByteArray::number(chunkBytes) + " bytes";
        // The failure message names the chunk size, so a result that differs by size shows which
        // size broke it.
        QVERIFY2(loaded->Accepted == expected.accepted, qPrintable(where + ": " + loaded->Why.toUtf8()));
        if (!expected.accepted) {
            QVERIFY2(loaded->Why.contains(expected.why), qPrintable(loaded->Why));
            return;   // refused before any worker reads: the chunk size plays no part
        }
        const TRunFacts &facts = loaded->Run->Facts();
        QCOMPARE(facts.Rows, expected.rows);
        QCOMPARE(facts.Lines, expected.lines);
        QCOMPARE(facts.Readings, expected.readings);
        QCOMPARE(facts.Faults, expected.faults);
        // Named faults exist only when there are faults, so the first is read only then.
        if (expected.faults > 0)
            QCOMPARE(facts.NamedFaults.first().Line, expected.firstFaultLine);
        QCOMPARE(facts.Torn, expected.torn);
        QCOMPARE(facts.TrailingZeroBytes, expected.zeros);
        QCOMPARE(facts.Stopped, expected.stopped);
        QCOMPARE(loaded->Run->Events().size(), expected.events);
        // NaN points in a trace are breaks, not readings, so the non-NaN points of all channels
        // must add up to the readings the facts report.
        qsizetype readings = 0;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            for (const TRunPoint &p : loaded->Traces.Points[ch])
                readings += std::isnan(p.Y) ? 0 : 1;
        }
        QCOMPARE(readings, expected.readings);
        QVERIFY(facts.ReadError.isEmpty());
        // what the header line says about it
        const QStringList leftOut = LeftOutTexts(facts);
        QCOMPARE(leftOut.join(u' ').contains(QStringLiteral("cut short")), expected.torn);
        QCOMPARE(EndedText(facts).startsWith(QStringLiteral("stopped")), expected.stopped);
    }
}

void TestReviewOpen::gapsBreakEveryTrace()
{
    // Chunks of 64 bytes make the rows around the gap fall across chunk boundaries.
    const std::unique_ptr<LoadedRun> loaded = LoadRun(write(QStringLiteral("gaps.csv"), m_gaps), 64);
    QVERIFY(loaded->Accepted);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const std::vector<TRunPoint> &points = loaded->Traces.Points[ch];
        QCOMPARE(points.size(), size_t(41));   // 40 readings and the break between them
        // The break sits after the first 20 readings, at an X no earlier than the reading before
        // it and earlier than the reading after.
        QVERIFY(std::isnan(points[20].Y));
        QVERIFY(points[19].X <= points[20].X && points[20].X < points[21].X);
    }
    const QVector<TRunEvent> &events = loaded->Run->Events();
    // Event 0 is the start row, so the device loss is event 1.
    QCOMPARE(events.at(1).Event, TRecordEvent::DeviceLost);
    QCOMPARE(events.at(1).Detail, QStringLiteral("COM1: /dev/pts/4 went away"));
    // X and Until are in days; times 86400000 gives milliseconds, here the 5000 ms of
    // Advance(5000).
    QCOMPARE(qRound((events.at(1).Until - events.at(1).X) * 86400000.0), 5000);
}

void TestReviewOpen::setpointIsAStep()
{
    const std::unique_ptr<LoadedRun> loaded = LoadRun(write(QStringLiteral("program.csv"), m_program), 100);
    QVERIFY(loaded->Accepted);
    // Each set-point change is drawn as two points at the same X, the old value and then the new
    // one.
    const std::vector<TRunPoint> &setpoint = loaded->Traces.Points[kSetpointTrace];
    // 20 from its row; 20 then 40 at the second; 40 then 1 at the trip; 1 at the last row
    QCOMPARE(setpoint.size(), size_t(6));
    const double expected[] = {20, 20, 40, 40, 1, 1};
    for (size_t i = 0; i < setpoint.size(); ++i)
        QCOMPARE(setpoint[i].Y, expected[i]);
    QCOMPARE(setpoint[1].X, setpoint[2].X);
    QCOMPARE(setpoint[3].X, setpoint[4].X);
    // The last value is held to the run's last row.
    QCOMPARE(setpoint[5].X, loaded->Run->Facts().LastX);
}

void TestReviewOpen::programRowsAreKept()
{
    const std::unique_ptr<LoadedRun> loaded = LoadRun(write(QStringLiteral("program.csv"), m_program));
    const TRunFacts &facts = loaded->Run->Facts();
    QCOMPARE(facts.ProgramFile, QStringLiteral("/bench/programs/steps.txt"));
    // Step1X is in days from the run's start: 2000 ms from Advance(2000).
    QCOMPARE(qRound(facts.Step1X * 86400000.0), 2000);
    QCOMPARE(facts.StopDetail, QStringLiteral("program ended: limit"));
    QVERIFY(facts.Configuration.startsWith(QStringLiteral("COM1 19200 8N1 multi-field")));
    // The first row's time is shown in the offset the file was written in.
    QCOMPARE(RunTimeText(facts, facts.FirstX), QStringLiteral("2026-12-12 15:19:30 +01:00"));
    // 2000 ms before the program, 30 lines of 1000 ms and 10 more give 42000 ms, shown as 42.0 s.
    QCOMPARE(DurationText(facts.DurationSeconds()), QStringLiteral("42.0 s"));
    // The trip must appear among the events with its detail intact.
    bool trip = false;
    for (const TRunEvent &event : loaded->Run->Events())
        trip = trip || (event.Event == TRecordEvent::Limit && event.Detail == QStringLiteral("C 91 above its maximum 90"));
    QVERIFY(trip);
}

void TestReviewOpen::savedDataStartAtTheirFirstRow()
{
    std::vector<TChartPoint> points[kChannelCount];
    // Two V readings 2 seconds apart; no other channel carries any.
    points[chV] = {{46000.25, 1}, {46000.25 + 2 / 86400.0, 2}};
    const QByteArray saved = ExportChartCsv(points, [](double days) {
        // the local days are the chart's days; the zone is two hours east
        return TWallTime{qint64(std::llround((days - 25569) * 86400000.0)) - 7200000, 7200};
    });
    const std::unique_ptr<LoadedRun> loaded = LoadRun(write(QStringLiteral("saved.csv"), saved));
    QVERIFY(loaded->Accepted);
    const TRunFacts &facts = loaded->Run->Facts();
    QCOMPARE(facts.Kind, TReviewKind::SavedData);
    // Saved data keep the chart days of their first row as origin, and X counts from that row, so
    // FirstX is 0.
    QCOMPARE(facts.OriginChartDays(), 46000.25);
    QCOMPARE(facts.FirstX, 0.0);
    // The two readings 2 seconds apart give a duration of 2000 ms.
    QCOMPARE(qRound(facts.DurationSeconds() * 1000), 2000);
    QCOMPARE(EndedText(facts), QStringLiteral("saved chart data"));
}

void TestReviewOpen::namesTheFirstFaults()
{
    QByteArray bytes = m_plain;
    for (int line = 20; line >= 6; line -= 2)   // 8 bad rows; inserting from the end keeps the numbers
        bytes = insertLine(bytes, line, "nonsense\n");
    const std::unique_ptr<LoadedRun> loaded = LoadRun(write(QStringLiteral("faults.csv"), bytes), 50);
    const TRunFacts &facts = loaded->Run->Facts();
    // All 8 bad rows are counted, but only the first 5 are named.
    QCOMPARE(facts.Faults, 8);
    QCOMPARE(facts.NamedFaults.size(), 5);
    // each insertion before a later one moved it one line down
    const qint64 lines[] = {6, 9, 12, 15, 18};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(facts.NamedFaults.at(i).Line, lines[i]);
        // A line of nonsense has one field, so each fault is a wrong field count.
        QCOMPARE(facts.NamedFaults.at(i).Fault, TRowFault::FieldCount);
    }
    // The bad rows are not counted as rows: the 63 of the plain file remain.
    QCOMPARE(facts.Rows, 63);
    const QString text = LeftOutTexts(facts).first();
    QVERIFY2(text.startsWith(QStringLiteral("8 rows could not be read")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("line 6: wrong number of fields")), qPrintable(text));
}

// Opening leaves the file and its folder as they were, and needs no right to write either.
void TestReviewOpen::fileIsOnlyRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.csv"));
    WriteTestFile(path, m_gaps);
    // The file is made read-only, so opening it must need no right to write it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    struct stat before {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &before), 0);
    // With the folder at 0555 no file can be made in it beside the recording.
    QVERIFY(::chmod(folder.path().toLocal8Bit().constData(), 0555) == 0);
    // The folder's listing, hidden and system entries included, is taken before opening to compare
    // with afterwards.
    const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const std::unique_ptr<LoadedRun> loaded = LoadRun(path);
    QVERIFY(loaded->Accepted);
    QCOMPARE(loaded->Run->Facts().Rows, 44);

    struct stat after {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &after), 0);
    // Unchanged modification and change times show that nothing was written to the file or its
    // attributes.
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    QCOMPARE(ReadTestFile(path), m_gaps);
    // No entry was added to or removed from the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
    ::chmod(folder.path().toLocal8Bit().constData(), 0755);
}

// A load given up halfway does not hold the window: the workers end within a chunk.
void TestReviewOpen::cancelEndsTheWorkers()
{
    QByteArray big = m_plain;
    // The body is every row after the header, appended until the file is at least 40 MiB.
    const QByteArray body = m_plain.mid(m_plain.indexOf('\n') + 1);
    while (big.size() < 40 * 1024 * 1024)
        big += body;
    const QString path = write(QStringLiteral("big.csv"), big);
    QElapsedTimer clock;
    clock.start();
    {
        // Chunks of 64 KiB leave many chunks still unread when the first result is taken.
        TRecordingLoader loader(64 * 1024);
        QString why;
        // Start returns false and fills why when the file is refused.
        QVERIFY(loader.Start(path, &why));
        // QTRY_VERIFY polls, processing events, until the first result can be taken.
        QTRY_VERIFY(loader.Take() != nullptr);
        // The loader is cancelled and then destroyed at the end of the block, so the time measured
        // includes the workers ending.
        loader.Cancel();
    }
    // From the start of loading to the loader's destruction must take under 2 seconds.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

// The test needs no GUI, so it runs under a core application.
QTEST_GUILESS_MAIN(TestReviewOpen)
#include "tst_reviewopen.moc"
