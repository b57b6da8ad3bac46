// The window and the headless recorder are two views of one bench session: the same bytes from the
// device, the same bench program with its set-points and a safety trip, the same device going away
// and coming back give the same recording row for row and the same steps file, but for the
// columns of time and what each view's end says of itself.
#include "config/ConfigData.h"
#include "recording/RecordingFile.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "windows/FormMain.h"
#include "CsvReader.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kWaitMs = 10000;
constexpr int kTimeColumns = 2;   // time, elapsed_s

// A step lasts long enough for the lines sent at its start to be decoded within it.
const QByteArray kProgram = "settle 0\nhold 20 1\nhold 30 1\nhold 40 60\n";
const QByteArray kLimits = "[C]\nmax=90\nhold_ms=0\n";
const QByteArray kLine = "V00012A00002R01000C00030\r";
const QByteArray kHot = "V00012A00002R01000C00095\r";

void writeCfg()
{
    TConfigData record;
    record.SetPort("b");
    record.SetLine(0, 0, 1, 0);
    record.SetPolling(0);
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        record.SetChannel(i, TChannelConfig{0, 100, 0, 1.0});
    QVERIFY(record.Save("Cfg"));
}

void link(const Pty &device)
{
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
}

// Waits for the recorder to send byte; what else it sent meanwhile is kept in *sent.
bool awaitByte(Pty &device, char byte, QByteArray *sent)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!sent->contains(byte) && !deadline.hasExpired())
        *sent += device.read(20);
    return sent->contains(byte);
}

// A recording's rows without their time columns, and with what differs between two runs of the
// same thing made the same: the program's folder, the pseudo-terminal's number.
QList<CsvRow> comparable(const QString &path, const QString &folder)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression pts(QStringLiteral("/dev/pts/[0-9]+"));
    QList<CsvRow> rows;
    for (CsvRow row : ReadCsv(f.readAll())) {
        row = row.mid(kTimeColumns);
        QString detail = QString::fromUtf8(row.constLast());
        detail.replace(folder, QStringLiteral("FOLDER")).replace(pts, QStringLiteral("/dev/pts/N"));
        row.last() = detail.toUtf8();
        rows << row;
    }
    return rows;
}

// The steps file but for each step's start and duration, and whether, not how much, energy and
// charge it drew (the lines' timing is each run's own).
QList<CsvRow> comparableSteps(const QString &recording)
{
    QFile f(QString(recording).replace(QLatin1String(".csv"), QLatin1String("-steps.csv")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<CsvRow> rows = ReadCsv(f.readAll());
    if (rows.isEmpty())
        return rows;
    // the energy drawn depends on the lines' timing, which differs between the runs: only whether
    // a step drew any is compared
    const qsizetype wh = rows.first().indexOf("Wh");
    const qsizetype mah = rows.first().indexOf("mAh");
    for (CsvRow &row : rows) {
        for (const qsizetype column : {wh, mah}) {
            if (&row != &rows.first() && column >= 0 && column < row.size())
                row[column] = row[column].isEmpty() ? QByteArray() : QByteArray("drawn");
        }
        row.removeAt(4);   // duration_s
        row.removeAt(3);   // start
    }
    return rows;
}

QString onlyRecording()
{
    QStringList files = QDir(QStringLiteral("recordings")).entryList({"*.csv"}, QDir::Files);
    files.removeIf([](const QString &f) { return f.contains(QLatin1String("-steps")); });
    return files.size() == 1 ? QDir(QStringLiteral("recordings")).absoluteFilePath(files.first()) : QString();
}

} // namespace

class TestParity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programAndTrip();
    void deviceGoesAndComesBack();

private:
    // The window, in this process, in a working folder of its own; the caller links the device.
    void startWindow();
    // The headless recorder, a process of its own, in the working folder, on the device linked there.
    void startHeadless(const QStringList &extra);
    bool waitForSaid(const QByteArray &text);

    // The scenarios, whichever view runs them.
    void programScenario(Pty &device);
    void lossScenario(std::unique_ptr<Pty> &device, const std::function<void()> &awaitLoss,
                      const std::function<void()> &awaitBack);

    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TFormMain> m_form;
    QProcess m_recorder;
    QByteArray m_said;
};

void TestParity::init()
{
    m_said.clear();
}

void TestParity::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w))
            w->close();
    }
    FormMain = nullptr;
    m_form.reset();
    if (m_recorder.state() != QProcess::NotRunning) {
        m_recorder.kill();
        m_recorder.waitForFinished();
    }
    m_folder.reset();
}

void TestParity::startWindow()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    writeCfg();
    ConfigData.Load("Cfg");
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
}

void TestParity::startHeadless(const QStringList &extra)
{
    writeCfg();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    m_recorder.setProcessEnvironment(env);
    m_recorder.start(QStringLiteral(RECORDER), QStringList{"--headless"} + extra);
    QVERIFY(waitForSaid("recording to "));
}

bool TestParity::waitForSaid(const QByteArray &text)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!m_said.contains(text) && !deadline.hasExpired()) {
        m_recorder.waitForReadyRead(20);
        m_said += m_recorder.readAllStandardError();
    }
    return m_said.contains(text);
}

// Lines at each step's start, the last of them beyond the limit: the minimum at once.
void TestParity::programScenario(Pty &device)
{
    QByteArray sent;
    QVERIFY(awaitByte(device, 20, &sent));
    QVERIFY(device.write(kLine + kLine + kLine));
    QVERIFY(awaitByte(device, 30, &sent));
    QVERIFY(device.write(kLine + kLine));
    QVERIFY(awaitByte(device, 40, &sent));
    QVERIFY(device.write(kLine + kHot));
    QVERIFY(awaitByte(device, 1, &sent));
    QCOMPARE(sent, QByteArray("\x14\x1E\x28\x01"));
}

// Lines, a line cut by the device going away, the device back, lines again.
void TestParity::lossScenario(std::unique_ptr<Pty> &device, const std::function<void()> &awaitLoss,
                              const std::function<void()> &awaitBack)
{
    QVERIFY(device->write(kLine + kLine + "V0001"));
    QTest::qWait(300);
    device.reset();
    awaitLoss();
    device = std::make_unique<Pty>();
    link(*device);
    awaitBack();
    QVERIFY(device->write(kLine + kLine));
    QTest::qWait(300);
}

void TestParity::programAndTrip()
{
    // the window
    QList<CsvRow> windowRows, windowSteps;
    {
        startWindow();
        WriteTestFile("steps.txt", kProgram);
        WriteTestFile("limits.ini", kLimits);
        auto device = std::make_unique<Pty>();
        link(*device);
        m_form->ConfigProgram();
        QVERIFY(m_form->CP1->Connected());
        QVERIFY(m_form->RunProgramFile(QDir::current().absoluteFilePath("steps.txt")));
        programScenario(*device);
        QTRY_VERIFY(!m_form->ProgramRunning());
        const QString path = m_form->Recording()->Path();
        m_form->StopRecording("the view ends");
        windowRows = comparable(path, m_folder->path());
        windowSteps = comparableSteps(path);
        cleanup();
    }
    // the headless recorder
    {
        m_folder = std::make_unique<WorkingFolder>();
        QVERIFY(m_folder->isValid());
        WriteTestFile("steps.txt", kProgram);
        WriteTestFile("limits.ini", kLimits);
        auto device = std::make_unique<Pty>();
        link(*device);
        startHeadless({"--program", "steps.txt"});
        programScenario(*device);
        QVERIFY(m_recorder.waitForFinished(kWaitMs) || m_recorder.state() == QProcess::NotRunning);
        QCOMPARE(m_recorder.exitCode(), 3);
        const QList<CsvRow> rows = comparable(onlyRecording(), m_folder->path());
        QCOMPARE(rows.size(), windowRows.size());
        // the last row is the stop row: what each view says of its own end differs
        for (int i = 0; i + 1 < rows.size(); ++i)
            QCOMPARE(rows[i], windowRows[i]);
        QCOMPARE(comparableSteps(onlyRecording()), windowSteps);
        QVERIFY(windowSteps.size() == 4);   // the header and three steps
    }
}

void TestParity::deviceGoesAndComesBack()
{
    QList<CsvRow> windowRows;
    {
        startWindow();
        auto device = std::make_unique<Pty>();
        link(*device);
        m_form->ConfigProgram();
        QVERIFY(m_form->CP1->Connected());
        QVERIFY(m_form->StartRecording());
        lossScenario(
            device, [this] { QTRY_VERIFY(!m_form->CP1->Connected()); },
            [this] { QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), kWaitMs); });
        const QString path = m_form->Recording()->Path();
        m_form->StopRecording("the view ends");
        windowRows = comparable(path, m_folder->path());
        cleanup();
    }
    {
        m_folder = std::make_unique<WorkingFolder>();
        QVERIFY(m_folder->isValid());
        auto device = std::make_unique<Pty>();
        link(*device);
        startHeadless({});
        lossScenario(
            device, [this] { QVERIFY(waitForSaid("waiting for it")); }, [this] { QVERIFY(waitForSaid("back after")); });
        ::kill(pid_t(m_recorder.processId()), SIGTERM);
        QVERIFY(m_recorder.waitForFinished(kWaitMs) || m_recorder.state() == QProcess::NotRunning);
        QCOMPARE(m_recorder.exitCode(), 0);
        const QList<CsvRow> rows = comparable(onlyRecording(), m_folder->path());
        QCOMPARE(rows.size(), windowRows.size());
        // the last row is the stop row: what each view says of its own end differs
        for (int i = 0; i + 1 < rows.size(); ++i)
            QCOMPARE(rows[i], windowRows[i]);
        QCOMPARE(rows.constLast().value(5), QByteArray("stop"));
    }
}

QTEST_MAIN(TestParity)
#include "tst_parity.moc"
