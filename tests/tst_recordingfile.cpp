// Recording files on disk: names, the whole file of a recording, rows reaching the disk while
// recording and all of them at Close, and the faults that stop a recording (a size limit, a
// folder that cannot be written, the file removed) with the reason the user is told and the
// rows written before left whole.
#include "config/ConfigData.h"
#include "recording/RecordingClock.h"
#include "recording/RecordingFile.h"
#include "recording/RecordingName.h"
#include "recording/WriteFault.h"
#include "recording/WriteSchedule.h"
#include "CsvReader.h"

#include "Fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>

namespace {

// Converts a UTC calendar time to milliseconds since the epoch, so the tests can state instants as
// dates. For example, utcMs(1970, 1, 1, 0, 0, 1, 5) gives 1005.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// The clocks a test sets by hand.
struct ClockState
{
    // Wall time in epoch milliseconds. Rows and file names are stamped from it, together with
    // offset.
    qint64 wallMs = 0;
    // Elapsed seconds in rows are measured from this value as it stood at Open, not from zero.
    // init starts it at 5000, so a row 10 ms after Open shows 0.010.
    qint64 monotonicMs = 0;
    // UTC offset in seconds, returned for every instant. A test can change it between rows to
    // stand for a zone change.
    int offset = 0;
    // Moves wall and monotonic time by the same amount so the two stay in step. The offset is left
    // as it is.
    void advance(qint64 ms)
    {
        wallMs += ms;
        monotonicMs += ms;
    }
};

// Reads the test's ClockState by reference, so a change the test makes to m_clock after makeFile
// is seen by the file on its next row. UtcOffsetSeconds ignores the instant it is asked about.
class FakeClock : public TRecordingClock
{
public:
    explicit FakeClock(const ClockState &state) : m_state(state) {}
    int64_t WallMs() override { return m_state.wallMs; }
    int64_t MonotonicMs() override { return m_state.monotonicMs; }
    int32_t UtcOffsetSeconds(int64_t) override { return m_state.offset; }

private:
    // The state must outlive the clock. It is the test object's m_clock, which outlives every file
    // a test makes.
    const ClockState &m_state;
};

// The text wholeRecording expects in the start row for BenchConfig().
const QByteArray kBenchConfigText =
    "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";

// Every file under folder, at any depth.
QStringList filesUnder(const QString &folder)
{
    // Hidden is included so that dot-files left next to a recording are counted too. Only files
    // are listed: folders themselves, empty or not, do not appear.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Returns a reading with all four channels present, in the header's column order V, A, RPM, C.
TLineReadings values(double v, double a, double r, double c)
{
    TLineReadings out;
    const double all[kChannelCount] = {v, a, r, c};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        out.Value[ch] = all[ch];
        out.Present[ch] = true;
    }
    return out;
}

// Views the bytes without copying. The view is valid only while the array lives unchanged, so a
// view of a temporary such as view(line + number) lasts only for the call it is passed to.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Root writes anywhere: file access is checked as nobody while this lives, on this thread.
class AsNobody
{
public:
    // setfsuid returns the previous file-system uid, which is kept so the destructor can restore
    // it.
    AsNobody() : m_old(setfsuid(kNobody)) {}
    ~AsNobody() { setfsuid(m_old); }
    // Copying would restore the old uid twice, at each destructor.
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    uid_t m_old;
};

// Everyone may list and enter the folder, and nobody may create entries in it.
constexpr auto kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                 | QFile::ReadOther | QFile::ExeOther;
// Adds owner write, so the test, running as the owner, can make folders in it and cleanup can
// delete its contents.
constexpr auto kOpenFolder = kReadOnlyFolder | QFile::WriteOwner;

// Ways Open is refused.
enum Refusal { ReadOnlyFolder, FolderUnderReadOnly, FolderIsFile, ParentIsFile, SizeLimitBelowHeader };

// Ways the file goes away while recording.
enum Loss { Removed, Replaced, MovedAway, MovedAndReplaced };

} // namespace

class TestRecordingFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileNames_data();
    void fileNames();
    void faultReasons_data();
    void faultReasons();
    void schedule_data();
    void schedule();
    void systemClockFollowsTheZone();
    void wholeRecording();
    void rowsReachTheDiskWithoutClose();
    void closeWritesEverything();
    void nameCollisions();
    void namedFile();
    void openRefused_data();
    void openRefused();
    void fileSizeLimit();
    void fileLost_data();
    void fileLost();

private:
    // Each file gets its own FakeClock, but all of them read the same m_clock.
    std::unique_ptr<TRecordingFile> makeFile();
    // This folder is never created by the tests that open recordings in it. wholeRecording expects
    // Open to create it.
    QString folder() const { return m_dir->filePath(QStringLiteral("recordings")); }

    // A fresh temporary directory per test function. init makes it and cleanup deletes it with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    ClockState m_clock;
};

void TestRecordingFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Gives the owner full access so recordings can be made under the temporary folder.
    QVERIFY(QFile::setPermissions(m_dir->path(), kOpenFolder | QFile::WriteUser));
    m_clock = ClockState();
    // 18:02:03.250 UTC with the +3600 offset below is 19:02:03 local time, the time in the file
    // names the tests expect.
    m_clock.wallMs = utcMs(2026, 12, 11, 18, 2, 3, 250);
    // Starts monotonic time away from zero, so a file that printed raw monotonic time instead of
    // time since Open would fail.
    m_clock.monotonicMs = 5000;
    m_clock.offset = 3600;
}

void TestRecordingFile::cleanup()
{
    // Deletes the temporary tree. openRefused gives back write permission first so this deletion
    // can go through.
    m_dir.reset();
}

std::unique_ptr<TRecordingFile> TestRecordingFile::makeFile()
{
    return std::make_unique<TRecordingFile>(std::make_unique<FakeClock>(m_clock));
}

void TestRecordingFile::fileNames_data()
{
    QTest::addColumn<qint64>("epochMs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("name");
    // The 999 ms are dropped, not rounded: the name shows 190203, not 190204.
    const qint64 at = utcMs(2026, 12, 11, 18, 2, 3, 999);
    QTest::newRow("local start time") << at << 3600 << 1 << "rotavolt-20261211-190203.csv";
    // Attempt 1 has no suffix. Attempt n above 1 appends "-n" before ".csv".
    QTest::newRow("second taken") << at << 3600 << 2 << "rotavolt-20261211-190203-2.csv";
    QTest::newRow("many taken") << at << 3600 << 12 << "rotavolt-20261211-190203-12.csv";
    // 02:00 UTC on 1 January 2027 at UTC-5 is 21:00 on 31 December 2026, so the date in the name
    // is the local one.
    QTest::newRow("west of UTC, the day before")
        << utcMs(2027, 1, 1, 2, 0, 0, 0) << -5 * 3600 << 1 << "rotavolt-20261231-210000.csv";
    // 00:00:05 UTC at +5:30 gives 05:30:05.
    QTest::newRow("half-hour zone") << utcMs(2026, 6, 1, 0, 0, 5, 0) << 5 * 3600 + 1800 << 1
                                    << "rotavolt-20260601-053005.csv";
}

void TestRecordingFile::fileNames()
{
    QFETCH(qint64, epochMs);
    QFETCH(int, offset);
    QFETCH(int, attempt);
    QFETCH(QString, name);
    // The name depends only on these three values, not on the disk.
    QCOMPARE(RecordingFileName(epochMs, offset, attempt), name);
}

void TestRecordingFile::faultReasons_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    // Each errno maps to a short reason. EACCES and EPERM share one.
    QTest::newRow("disk full") << ENOSPC << "disk full";
    QTest::newRow("size limit") << EFBIG << "file too large for the file system or the limit";
    QTest::newRow("read-only file system") << EROFS << "read-only";
    QTest::newRow("no write access") << EACCES << "permission denied";
    QTest::newRow("not permitted") << EPERM << "permission denied";
    QTest::newRow("I/O error") << EIO << "I/O error";
    QTest::newRow("not a folder") << ENOTDIR << "not a folder";
}

void TestRecordingFile::faultReasons()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    QCOMPARE(FaultReason(error), reason);
    // The message is the path, a colon and a space, then the reason.
    QCOMPARE(FaultMessage("/home/u/recordings/rotavolt-20261211-190203.csv", reason),
             "/home/u/recordings/rotavolt-20261211-190203.csv: " + reason);
}

void TestRecordingFile::schedule_data()
{
    // Rounds of the writer after the file was opened at 0: "<ms>[w]=<actions>", w when the
    // round wrote rows, S a sync, C a check of the file.
    QTest::addColumn<QString>("rounds");
    // Only the header is unsynced. At 1000 a sync and a check fall due. At 2000 there is a check,
    // but no sync, because nothing was written since.
    QTest::newRow("header synced within a second") << "100= 999= 1000=SC 1100= 2000=C";
    // Rows written at 100 and 900 wait for the 1000 sync rather than each being synced.
    QTest::newRow("steady writing syncs once a second") << "100w= 900w= 1000w=SC 1100w= 1999w= 2000w=SC 3000w=SC";
    QTest::newRow("idle: checks only") << "1000=SC 2000=C 3000=C 3999= 4000=C";
    // At 5000, more than a second after the last sync, a write is synced in the same round.
    QTest::newRow("write after a pause synced at once") << "1000=SC 1500= 2000=C 5000w=SC 5100w= 6000=SC";
    // The row written at 1200 is synced at 2000 even though no round after it writes.
    QTest::newRow("unsynced rows wait for no further write") << "1000=SC 1200w= 1300= 1999= 2000=SC 3000=C";
    // The first round at 2500 does both. The next pair falls due at 3500, a second after that
    // round, not at 3000.
    QTest::newRow("late round does both") << "2500w=SC 2600= 3499w= 3500=SC";
}

void TestRecordingFile::schedule()
{
    QFETCH(QString, rounds);
    // The schedule counts time from an Open at 0.
    TWriteSchedule schedule(0);
    for (const QString &round : rounds.split(' ')) {
        // parts[1] holds the expected actions and is empty when none are due.
        const QStringList parts = round.split('=');
        QString time = parts[0];
        const bool wrote = time.endsWith('w');
        time.remove('w');
        // Step is told the time and whether this round wrote rows. It returns what falls due.
        const TWriteActions due = schedule.Step(time.toLongLong(), wrote);
        QString actions;
        if (due.Sync)
            actions += 'S';
        if (due.Check)
            actions += 'C';
        // On failure the message shows the round and what it actually gave.
        QVERIFY2(actions == parts[1], qPrintable(round + " gave " + actions));
    }
}

void TestRecordingFile::systemClockFollowsTheZone()
{
    // Both the value and whether TZ was set are kept: restoring an unset TZ as an empty one would
    // change the zone.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library read TZ again. Without it the new zone might not be used.
    tzset();
    TSystemClock clock;
    const int winter = clock.UtcOffsetSeconds(utcMs(2026, 1, 15, 12, 0, 0, 0));
    const int summer = clock.UtcOffsetSeconds(utcMs(2026, 7, 15, 12, 0, 0, 0));
    // In this zone, one millisecond before 01:00 UTC on 29 March 2026 is still winter time. The
    // next millisecond is summer time.
    const int lastWinterMs = clock.UtcOffsetSeconds(utcMs(2026, 3, 29, 0, 59, 59, 999));
    const int firstSummerMs = clock.UtcOffsetSeconds(utcMs(2026, 3, 29, 1, 0, 0, 0));
    qputenv("TZ", "America/St_Johns");
    tzset();
    // A zone half an hour off the hour and west of UTC, so the offset is negative and not a whole
    // number of hours.
    const int newfoundland = clock.UtcOffsetSeconds(utcMs(2026, 1, 15, 12, 0, 0, 0));
    // TZ is restored before any comparison, because a failing QCOMPARE returns at once and would
    // leave the process in Berlin time.
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    tzset();
    QCOMPARE(winter, 3600);
    QCOMPARE(summer, 7200);
    QCOMPARE(lastWinterMs, 3600);
    QCOMPARE(firstSummerMs, 7200);
    QCOMPARE(newfoundland, -(3 * 3600 + 1800));
    const qint64 first = clock.MonotonicMs();
    // Monotonic time must not go back between two reads.
    QVERIFY(clock.MonotonicMs() >= first);
}

void TestRecordingFile::wholeRecording()
{
    auto file = makeFile();
    QSignalSpy failed(file.get(), &TRecordingFile::Failed);
    // ErrorText becomes the failure message, so a failed Open shows why.
    QVERIFY2(file->Open(folder(), BenchConfig()), qPrintable(file->ErrorText()));
    // From init's clock: 18:02:03 UTC at +01:00 gives 190203.
    const QString path = folder() + "/rotavolt-20261211-190203.csv";
    QCOMPARE(file->Path(), path);
    QVERIFY(file->IsRecording());
    // A second Open on a recording file is refused and leaves the first recording running.
    QVERIFY(!file->Open(folder(), BenchConfig()));   // one at a time
    QVERIFY(file->IsRecording());

    // 10 ms after Open, so the row shows .260 and an elapsed time of 0.010.
    m_clock.advance(10);
    file->AppendLine("V00123A00456R01800C00251", values(12.3, 4.56, 1800, 25.1));
    m_clock.advance(240);
    // The set-point gets its own row. 42 then fills the set-point column of every later row.
    file->AppendSetpoint(42);
    m_clock.advance(600);
    // Only C is present, so V, A and RPM are empty in this row.
    TLineReadings c;
    c.Value[chC] = 25.1;
    c.Present[chC] = true;
    file->AppendLine("C00251", c);
    // The same instant as the line before, so both rows carry 04.100.
    file->AppendEvent(TRecordEvent::DeviceLost);
    m_clock.advance(1000);
    // The instant keeps going, but rows from here are shown at +02:00: 19:02:05.100 becomes
    // 20:02:05.100.
    m_clock.offset = 7200;   // the zone changes with the second
    file->AppendEvent(TRecordEvent::DeviceBack);
    m_clock.advance(1);
    TConfigData single = BenchConfig();
    // The config row carries the changed settings, with single-packet in place of multi-field.
    single.SetSinglePackets(1);
    file->AppendConfig(single);
    TLineReadings ignored;
    // A present NaN reading is written as an empty field.
    ignored.Value[chV] = std::nan("");
    ignored.Present[chV] = true;
    // The comma makes the raw line quoted in the file.
    file->AppendLine("V1,2", ignored);
    // Eight rows: start, then the seven appended. Close adds the stop row, for nine.
    QCOMPARE(file->RowCount(), 8);
    // The text given to Close becomes the detail of the stop row.
    QVERIFY(file->Close("by the user"));
    QCOMPARE(file->RowCount(), 9);
    QVERIFY(!file->IsRecording());

    QCOMPARE(ReadTestFile(path),
             "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n"
             "2026-12-11T19:02:03.250+01:00,0.000,,,,,,start," + kBenchConfigText + "\n"
             "2026-12-11T19:02:03.260+01:00,0.010,12.3,4.56,1800,25.1,,,V00123A00456R01800C00251\n"
             "2026-12-11T19:02:03.500+01:00,0.250,,,,,42,setpoint,\n"
             "2026-12-11T19:02:04.100+01:00,0.850,,,,25.1,42,,C00251\n"
             "2026-12-11T19:02:04.100+01:00,0.850,,,,,42,device-lost,\n"
             "2026-12-11T20:02:05.100+02:00,1.850,,,,,42,device-back,\n"
             "2026-12-11T20:02:05.101+02:00,1.851,,,,,42,config,"
             "COM1 19200 8N1 single-packet; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec\n"
             "2026-12-11T20:02:05.101+02:00,1.851,,,,,42,,\"V1,2\"\n"
             "2026-12-11T20:02:05.101+02:00,1.851,,,,,42,stop,by the user\n");
    QCOMPARE(failed.size(), 0);
    // Only the recording is left in the folder, with no second or hidden file beside it.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"rotavolt-20261211-190203.csv"});
}

void TestRecordingFile::rowsReachTheDiskWithoutClose()
{
    auto file = makeFile();
    // The third argument is the set-point at the start. The start row already shows it.
    QVERIFY2(file->Open(folder(), BenchConfig(), 17), qPrintable(file->ErrorText()));
    // Each line ends in its own index, so the last row can be told from the others.
    const QByteArray line = "V00123A00456R01800C00251 ";
    int appended = 0;
    // two rounds: the writer goes on writing after it has written once
    for (const int rows : {10000, 3}) {
        for (int i = 0; i < rows; ++i, ++appended) {
            m_clock.advance(1);
            file->AppendLine(view(line + QByteArray::number(appended)), values(appended, 1, 2, 3));
        }
        // The count is header plus start row plus each appended row. The loop polls for up to 10 s
        // with no further call on the file, so the rows must reach the disk by themselves.
        QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(file->Path()).count('\n'), 2 + appended, 10000);
    }
    bool ok = false;
    // ok is true only when the whole file parses as CSV, with no row cut short.
    const QList<CsvRow> rows = ReadCsv(ReadTestFile(file->Path()), &ok);
    QVERIFY(ok);
    QCOMPARE(rows[1][6], QByteArray("17"));   // the set-point given at the start
    // Column 8 is the raw line and column 2 is V, which values() set to the row's index.
    QCOMPARE(rows.last()[8], line + QByteArray::number(appended - 1));
    QCOMPARE(rows.last()[2], QByteArray::number(appended - 1));
    QVERIFY(file->IsRecording());
    QVERIFY(file->Close());
}

void TestRecordingFile::closeWritesEverything()
{
    auto file = makeFile();
    QSignalSpy failed(file.get(), &TRecordingFile::Failed);
    QVERIFY2(file->Open(folder(), BenchConfig()), qPrintable(file->ErrorText()));
    // Close must write every row still waiting, however many there are.
    const int lines = 200000;
    for (int i = 0; i < lines; ++i) {
        m_clock.advance(1);
        file->AppendLine(view("R" + QByteArray::number(i)), values(i, 0, 0, 0));
    }
    // The count includes the start row.
    QCOMPARE(file->RowCount(), lines + 1);
    QVERIFY(file->Close("window closed"));
    const QByteArray written = ReadTestFile(file->Path());
    const QList<CsvRow> rows = ReadCsv(written);
    // Header, start row, the 200000 lines, and the stop row.
    QCOMPARE(rows.size(), lines + 3);
    // Index lines + 1 is the last line row, just before the stop row.
    QCOMPARE(rows[lines + 1][8], "R" + QByteArray::number(lines - 1));
    QCOMPARE(rows[lines + 2][7], QByteArray("stop"));
    QCOMPARE(rows[lines + 2][8], QByteArray("window closed"));

    // closed: rows and a second Close change nothing
    file->AppendLine("late", values(1, 2, 3, 4));
    file->AppendEvent(TRecordEvent::Stop);
    QVERIFY(file->Close());
    // Close counted its stop row. The rows appended after it are not counted.
    QCOMPARE(file->RowCount(), lines + 2);
    // Nothing after the first Close changed the file.
    QCOMPARE(ReadTestFile(file->Path()), written);
    QCOMPARE(failed.size(), 0);
    // A clean Close leaves no error text.
    QVERIFY(file->ErrorText().isEmpty());
}

void TestRecordingFile::nameCollisions()
{
    QVERIFY(QDir().mkpath(folder()));
    const QString base = folder() + "/rotavolt-20261211-190203";
    {
        // A file that already has the first name. The recordings must leave it untouched.
        QFile mine(base + ".csv");
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine\n");
    }
    // A folder with the "-3" name makes that name taken too.
    QVERIFY(QDir().mkdir(base + "-3.csv"));
    QStringList paths;
    std::vector<std::unique_ptr<TRecordingFile>> files;
    // All three open at the same clock time. Each takes the next free attempt: -2; then -4, since
    // -3 is the folder; then -5.
    for (int i = 0; i < 3; ++i) {
        files.push_back(makeFile());
        QVERIFY2(files.back()->Open(folder(), BenchConfig()), qPrintable(files.back()->ErrorText()));
        paths << files.back()->Path();
    }
    QCOMPARE(paths, QStringList({base + "-2.csv", base + "-4.csv", base + "-5.csv"}));
    for (auto &f : files)
        QVERIFY(f->Close());
    // The file that was there first still holds its own bytes.
    QCOMPARE(ReadTestFile(base + ".csv"), QByteArray("mine\n"));
    for (const QString &path : paths)
        QVERIFY(ReadTestFile(path).startsWith(kRecordingHeader));
}

// A file the user names: made with its folders, and never over an existing file.
void TestRecordingFile::namedFile()
{
    // Neither runs nor today exists yet. OpenFile creates them.
    const QString path = m_dir->filePath(QStringLiteral("runs/today/first.csv"));
    auto file = makeFile();
    QVERIFY2(file->OpenFile(path, BenchConfig()), qPrintable(file->ErrorText()));
    QCOMPARE(file->Path(), path);
    QVERIFY(file->Close());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith(kRecordingHeader));

    auto again = makeFile();
    // A second OpenFile on the same path is refused, with the message below.
    QVERIFY(!again->OpenFile(path, BenchConfig()));
    QCOMPARE(again->ErrorText(), path + QStringLiteral(": already exists: a recording never replaces a file"));
    QVERIFY(!again->IsRecording());
}

void TestRecordingFile::openRefused_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("folder");      // under the temporary folder
    QTest::addColumn<QString>("named");       // what the message names, under it too
    QTest::addColumn<QString>("reason");
    // The folder can be entered but not written, so making the file fails. The message names the
    // file.
    QTest::newRow("read-only folder") << int(ReadOnlyFolder) << "recordings"
                                      << "recordings/rotavolt-20261211-190203.csv" << "permission denied";
    // Here the folder itself cannot be made, so the message names the folder.
    QTest::newRow("folder cannot be created") << int(FolderUnderReadOnly) << "ro/recordings" << "ro/recordings"
                                              << "permission denied";
    QTest::newRow("folder is a file") << int(FolderIsFile) << "recordings" << "recordings" << "not a folder";
    QTest::newRow("parent is a file") << int(ParentIsFile) << "file/recordings" << "file/recordings"
                                      << "not a folder";
    // A 20-byte file size limit is less than the header, so Open fails on its first write.
    QTest::newRow("size limit below the header")
        << int(SizeLimitBelowHeader) << "recordings" << "recordings/rotavolt-20261211-190203.csv"
        << "file too large for the file system or the limit";
}

void TestRecordingFile::openRefused()
{
    QFETCH(int, refusal);
    QFETCH(QString, folder);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    // Each case sets up its obstacle under the temporary folder before Open is tried.
    QDir top(m_dir->path());
    switch (Refusal(refusal)) {
    case ReadOnlyFolder:
        QVERIFY(top.mkdir("recordings"));
        QVERIFY(QFile::setPermissions(top.filePath("recordings"), kReadOnlyFolder));
        break;
    case FolderUnderReadOnly:
        QVERIFY(top.mkdir("ro"));
        QVERIFY(QFile::setPermissions(top.filePath("ro"), kReadOnlyFolder));
        break;
    case FolderIsFile:
    case ParentIsFile: {
        // Makes an empty file at the first part of the path: "recordings" or "file".
        QFile f(top.filePath(folder.section('/', 0, 0)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        break;
    }
    case SizeLimitBelowHeader:
        break;
    }
    // The files present before Open, to show that a refused Open adds none.
    const QStringList before = filesUnder(top.path());

    auto file = makeFile();
    bool opened = false;
    {
        // Permission is checked as nobody, so the refusal also happens when the tests run as root.
        // The size-limit case needs no other user.
        std::optional<AsNobody> nobody;
        if (refusal != SizeLimitBelowHeader)
            nobody.emplace();
        // The limit is 20 bytes only in the size case. The other cases pass RLIM_INFINITY.
        FileSizeLimit limit(refusal == SizeLimitBelowHeader ? 20 : RLIM_INFINITY);
        QVERIFY(limit.isSet());
        opened = file->Open(top.filePath(folder), BenchConfig());
    }
    // Write permission is given back so cleanup can delete the folders. For a path that does not
    // exist the call just fails, and that is ignored.
    QFile::setPermissions(top.filePath("recordings"), kOpenFolder);
    QFile::setPermissions(top.filePath("ro"), kOpenFolder);

    QVERIFY(!opened);
    QCOMPARE(file->ErrorText(), FaultMessage(top.filePath(named), reason));
    QVERIFY(!file->IsRecording());
    // A refused Open leaves no path.
    QVERIFY(file->Path().isEmpty());
    // A row sent to a file that never opened is dropped and not counted.
    file->AppendLine("V00001", values(1, 0, 0, 0));
    QCOMPARE(file->RowCount(), 0);
    // Close on a file that never opened returns true.
    QVERIFY(file->Close());
    QCOMPARE(filesUnder(top.path()), before);   // no file left behind
}

void TestRecordingFile::fileSizeLimit()
{
    // The limit that rows cross inside the loop below.
    constexpr int kLimit = 8192;
    auto file = makeFile();
    QSignalSpy failed(file.get(), &TRecordingFile::Failed);
    QVERIFY2(file->Open(folder(), BenchConfig()), qPrintable(file->ErrorText()));
    const QString path = file->Path();

    // what the file would hold without the limit: the rows cross it inside a row
    QByteArray full = ReadTestFile(path);
    // Builds in full the rows the file would hold with no limit, with the same stamps the file
    // uses.
    TRowFormatter formatter;
    const int lines = 400;
    {
        FileSizeLimit limit(kLimit);
        QVERIFY(limit.isSet());
        for (int i = 0; i < lines; ++i) {
            m_clock.advance(1);
            const QByteArray line = "V" + QByteArray::number(i) + "A00456R01800C00251";
            const TLineReadings v = values(i * 0.1, 4.56, 1800, 25.1);
            file->AppendLine(view(line), v);
            TRecordRow row;
            row.EpochMs = m_clock.wallMs;
            row.UtcOffsetSeconds = m_clock.offset;
            // Elapsed time is measured from the monotonic 5000 at Open.
            row.ElapsedMs = m_clock.monotonicMs - 5000;
            row.Values = v;
            row.Line = view(line);
            formatter.Append(full, row);
        }
        // The limit falls inside a row, so the test can show that a cut row is left out whole.
        QVERIFY(full.size() > kLimit && full[kLimit - 1] != '\n');
        // Failed comes from the writer, so the test waits up to 10 s for it.
        QVERIFY(failed.wait(10000));
    }
    const QString message = FaultMessage(path, "file too large for the file system or the limit");
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), message);
    QCOMPARE(file->ErrorText(), message);
    QVERIFY(!file->IsRecording());

    // the file holds every row up to the limit, whole, and nothing of the cut row
    const QByteArray written = ReadTestFile(path);
    // The expected content ends at the last newline before the limit. If that newline is at index
    // 8100, the file holds exactly bytes 0 to 8100.
    QCOMPARE(written, full.left(full.lastIndexOf('\n', kLimit - 1) + 1));

    // rows after the fault go nowhere; Close says it failed without a second signal
    file->AppendEvent(TRecordEvent::Limit, "ignored");
    // After a fault, Close returns false.
    QVERIFY(!file->Close());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(ReadTestFile(path), written);
}

void TestRecordingFile::fileLost_data()
{
    QTest::addColumn<int>("loss");
    QTest::newRow("removed") << int(Removed);
    QTest::newRow("replaced by another file") << int(Replaced);
    QTest::newRow("moved to another folder") << int(MovedAway);
    QTest::newRow("moved, and another file in its place") << int(MovedAndReplaced);
}

void TestRecordingFile::fileLost()
{
    QFETCH(int, loss);
    auto file = makeFile();
    QSignalSpy failed(file.get(), &TRecordingFile::Failed);
    QVERIFY2(file->Open(folder(), BenchConfig()), qPrintable(file->ErrorText()));
    const QString path = file->Path();
    // With this row the file holds three lines: the header, the start row and this row.
    file->AppendLine("V00001", values(0.1, 0, 0, 0));
    // The loss is made only once the row is on disk.
    QTRY_COMPARE_WITH_TIMEOUT(ReadTestFile(path).count('\n'), 3, 10000);
    switch (Loss(loss)) {
    case Removed:
        QVERIFY(QFile::remove(path));
        break;
    case Replaced: {
        QFile other(path + ".new");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("other\n");
        other.close();
        // rename puts a new file in place of the path in one step, so a file of that name exists
        // the whole time.
        QVERIFY(std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0);
        break;
    }
    case MovedAway:
        // The recording still exists under another name, but not under its path.
        QVERIFY(QFile::rename(path, m_dir->filePath("elsewhere.csv")));
        break;
    case MovedAndReplaced: {
        // A new file takes the path after the move, so the path exists but holds another file.
        QVERIFY(QFile::rename(path, m_dir->filePath("elsewhere.csv")));
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("other\n");
        break;
    }
    }
    // All four losses must be noticed, including those that leave a file at the path.
    QVERIFY(failed.wait(10000));
    // Every loss gives the same reason.
    const QString message = FaultMessage(path, "the file was removed");
    QCOMPARE(failed[0][0].toString(), message);
    QVERIFY(!file->IsRecording());
    file->AppendLine("V00002", values(0.2, 0, 0, 0));
    // Start row and first line. The row appended after the fault is not counted.
    QCOMPARE(file->RowCount(), 2);
    QVERIFY(!file->Close());
    QCOMPARE(file->ErrorText(), message);
    QCOMPARE(failed.size(), 1);
    // The file now at the path is not written to or removed.
    if (loss == Replaced || loss == MovedAndReplaced)
        QCOMPARE(ReadTestFile(path), QByteArray("other\n"));   // the new file is left alone
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestRecordingFile)
#include "tst_recordingfile.moc"
