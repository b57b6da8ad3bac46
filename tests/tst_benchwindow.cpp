// Bench programs and safety limits in the window, against a real pseudo-terminal as the device
// and a clock of the test's own: the bytes a program sends and when, its markers, rows and steps
// file; the slider and Stop taking over; refusals; a limit trip above or below, after its hold
// time, sending the minimum and nothing more until the alarm is acknowledged.
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "chart/PlotAlarmBanner.h"
#include "programs/ProgramSession.h"
#include "session/BenchSession.h"
#include "recording/RecordingFile.h"
#include "windows/FormMain.h"
#include "CsvReader.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"
#include "Receive.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QList<QByteArray> eventsIn(const QString &path)
{
    QFile f(path);
    QList<QByteArray> events;
    if (!f.open(QIODevice::ReadOnly))
        return events;
    for (const CsvRow &row : ReadCsv(f.readAll()).mid(1))
        events << row.value(7);
    events.removeAll(QByteArray());
    return events;
}

} // namespace

class TestBenchWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programSendsItsStepsOnTime();
    void sliderAndStopTakeOver_data();
    void sliderAndStopTakeOver();
    void refusals_data();
    void refusals();
    void limitTrips_data();
    void limitTrips();
    void deviceLostStopsTheProgram();
    void limitsFollowTheFile();
    void limitsThatCannotAct();
    void silentChannelEndsTheProgram();
    void eachRunHasItsStepsFile();

private:
    // Moves the test's clock on and lets the program see it.
    void at(qint64 ms)
    {
        m_now = ms;
        m_form->Session()->Tick();
    }

    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<Pty> m_device;
    std::unique_ptr<TFormMain> m_form;
    qint64 m_now = 0;
};

void TestBenchWindow::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        ConfigData.SetChannel(i, TChannelConfig{0, 100, 1, 1.0});
    m_device = std::make_unique<Pty>();
    QVERIFY(QFile::link(m_device->slavePath(), QStringLiteral("COMb")));
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
    m_now = 1000;
    m_form->Session()->SetClock([this] { return m_now; });
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    m_form->LoadLimits();
    m_form->show();
}

void TestBenchWindow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(w))
            w->close();
    }
    FormMain = nullptr;
    m_form.reset();
    m_device.reset();
    m_folder.reset();
}

// Holds and ramps send their bytes at their times, move the slider, mark the chart and the
// recording; the end writes the steps file.
void TestBenchWindow::programSendsItsStepsOnTime()
{
    WriteTestFile(QStringLiteral("steps.txt"), "settle 0\nhold 20 1\nramp 23 3\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QVERIFY(m_form->ProgramRunning());
    QVERIFY(m_form->IsRecording());   // a program starts a recording when none runs
    QCOMPARE(m_device->read(), QByteArray("\x14"));
    QCOMPARE(m_form->S1->Position(), 20.0);
    Receive(*m_form, "V00012A00002R01000C00030");
    at(1999);
    QCOMPARE(m_device->read(50), QByteArray());
    at(2000);
    at(3000);
    QCOMPARE(m_device->read(), QByteArray("\x15"));
    at(4000);
    at(5000);
    QCOMPARE(m_device->read(), QByteArray("\x16\x17\x01"));   // the end leaves the engine at rest
    QCOMPARE(m_form->S1->Position(), 1.0);   // the slider follows the program to its final set-point
    QVERIFY(!m_form->ProgramRunning());
    QCOMPARE(m_form->P1->Markers().size(), 2);
    QCOMPARE(m_form->P1->Markers().at(1).label, QStringLiteral("23"));

    const QString recording = m_form->Recording()->Path();
    const QString steps = QString(recording).replace(QLatin1String(".csv"), QLatin1String("-steps.csv"));
    QVERIFY(QFile::exists(steps));
    m_form->StopRecording("stopped by the user");
    const QList<QByteArray> events = eventsIn(recording);
    QCOMPARE(events.count("step"), 3);   // the program's name, then its two steps
    QCOMPARE(events.count("setpoint"), 5);
}

// The user's hand ends the program at once: nothing more is sent by it.
void TestBenchWindow::sliderAndStopTakeOver_data()
{
    QTest::addColumn<bool>("slider");
    QTest::newRow("the slider moved") << true;
    QTest::newRow("Stop") << false;
}

void TestBenchWindow::sliderAndStopTakeOver()
{
    QFETCH(bool, slider);
    WriteTestFile(QStringLiteral("steps.txt"), "ramp 30 10\n");
    m_form->S1->setFocus();
    QTest::keyClick(m_form->S1, Qt::Key_Right);   // 1, sent by the user before the program
    QCOMPARE(m_device->read(), QByteArray("\x01"));
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    at(1000 + 345);
    QCOMPARE(m_device->read(), QByteArray("\x02"));
    if (slider) {
        QTest::keyClick(m_form->S1, Qt::Key_PageUp);
        QCOMPARE(m_device->read(), QByteArray("\x0C"));   // the user's own byte only
    } else {
        m_form->ActionStopProgram->trigger();
        QCOMPARE(m_device->read(), QByteArray("\x01"));   // the final set-point, the minimum
        QCOMPARE(m_form->S1->Position(), 1.0);
    }
    QVERIFY(!m_form->ProgramRunning());
    at(20000);
    QCOMPARE(m_device->read(100), QByteArray());
    auto *notice = m_form->findChild<QMessageBox *>(QStringLiteral("Notice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY2(notice->text().contains(slider ? QLatin1String("the slider was moved") : QLatin1String("stopped by the user")),
             qPrintable(notice->text()));
}

// A program that cannot run is refused with the reason, and nothing is sent.
void TestBenchWindow::refusals_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an error in the program") << QByteArray("hold 20 5\nhold 200 5\n") << QByteArray() << true
                                             << "steps.txt:2: ";
    QTest::newRow("limits not in force") << QByteArray("hold 20 5\n") << QByteArray("[C]\nmax=nine\n") << true
                                         << "Limits not in force: limits.ini: [C] max";
    QTest::newRow("no device") << QByteArray("hold 20 5\n") << QByteArray() << false << "The port is not open";
}

void TestBenchWindow::refusals()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, limits);
    QFETCH(bool, portOpen);
    QFETCH(QString, reason);
    WriteTestFile(QStringLiteral("steps.txt"), program);
    if (!limits.isEmpty())
        WriteTestFile(QStringLiteral("limits.ini"), limits);
    m_form->LoadLimits();
    if (!portOpen)
        m_form->CP1->Close();
    if (!limits.isEmpty()) {
        auto *state = m_form->findChild<QLabel *>(QStringLiteral("LimitsState"));
        QCOMPARE(state->text(), QStringLiteral("Limits NOT in force"));
        QVERIFY(state->toolTip().contains(QLatin1String("[C] max")));
    }
    ModalBoxAnswerer answerer;
    QVERIFY(!m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes[0].text.contains(reason), qPrintable(answerer.boxes[0].text));
    QVERIFY(!m_form->ProgramRunning());
    QCOMPARE(m_device->read(100), QByteArray());
}

// Beyond a limit for its hold time: set-point 1 at once, the program stopped, a banner, a limit
// row; the slider sends nothing until the alarm is acknowledged. Before the hold time nothing.
void TestBenchWindow::limitTrips_data()
{
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QByteArray>("beyond");   // a line beyond the limit
    QTest::addColumn<QString>("text");
    QTest::newRow("above max") << QByteArray("[C]\nmax=90\nhold_ms=500\n") << QByteArray("C00091")
                               << "C 91 above max 90";
    QTest::newRow("below min") << QByteArray("[V]\nmin=11\n") << QByteArray("V00010") << "V 10 below min 11";
}

void TestBenchWindow::limitTrips()
{
    QFETCH(QByteArray, limits);
    QFETCH(QByteArray, beyond);
    QFETCH(QString, text);
    WriteTestFile(QStringLiteral("limits.ini"), limits);
    m_form->LoadLimits();
    QVERIFY(m_form->findChild<QLabel *>(QStringLiteral("LimitsState"))->text().startsWith(QLatin1String("Limits: ")));
    WriteTestFile(QStringLiteral("steps.txt"), "hold 80 60\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QCOMPARE(m_device->read(), QByteArray("\x50"));

    Receive(*m_form, beyond);
    m_now += 499;
    Receive(*m_form, beyond);
    QCOMPARE(m_device->read(100), QByteArray());   // not before the hold time
    QVERIFY(!m_form->P1->AlarmShown());
    m_now += 1;
    Receive(*m_form, beyond);
    QCOMPARE(m_device->read(), QByteArray("\x01"));
    QVERIFY(!m_form->ProgramRunning());
    QVERIFY(m_form->P1->AlarmShown());
    QVERIFY(m_form->P1->AlarmText().contains(text));
    QCOMPARE(m_form->S1->Position(), 1.0);
    QVERIFY(!m_form->S1->isEnabled());
    QVERIFY(m_form->ActionAcknowledge->isEnabled());
    at(70000);
    QCOMPARE(m_device->read(100), QByteArray());   // the program sends nothing more

    // the alarm holds: a reading back inside does not clear it, the slider sends nothing (here
    // set as a screen reader would set it), and no program starts
    Receive(*m_form, "C00020V00012");
    QVERIFY(m_form->P1->AlarmShown());
    m_form->S1->SetPosition(30);
    QCOMPARE(m_device->read(100), QByteArray());
    {
        ModalBoxAnswerer answerer;
        QVERIFY(!m_form->RunProgramFile(QStringLiteral("steps.txt")));
        QCOMPARE(answerer.boxes.size(), 1);
    }
    // acknowledged on the banner: the slider sends again; the trip's mark stays on the chart
    m_form->P1->AlarmBanner()->AcknowledgeButton()->click();
    QVERIFY(!m_form->P1->AlarmShown());
    QCOMPARE(m_form->P1->Markers().constLast().kind, PlotMarker::Kind::Trip);
    QVERIFY(m_form->S1->isEnabled());
    QVERIFY(!m_form->ActionAcknowledge->isEnabled());
    m_form->S1->setFocus();
    QTest::keyClick(m_form->S1, Qt::Key_Right);
    QCOMPARE(m_device->read(), QByteArray("\x1F"));
    const QString recording = m_form->Recording()->Path();
    m_form->StopRecording("stopped by the user");
    QCOMPARE(eventsIn(recording).count("limit"), 1);
}

void TestBenchWindow::deviceLostStopsTheProgram()
{
    WriteTestFile(QStringLiteral("steps.txt"), "hold 40 60\nhold 60 60\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QCOMPARE(m_device->read(), QByteArray("\x28"));
    m_device.reset();
    QTRY_VERIFY(!m_form->CP1->Connected());
    QVERIFY(!m_form->ProgramRunning());
    auto *notice = m_form->findChild<QMessageBox *>(QStringLiteral("Notice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY(notice->text().contains(QLatin1String("the device went away")));
    Pty back;
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(back.slavePath(), QStringLiteral("COMb")));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), 2500);
    at(200000);
    QCOMPARE(back.read(300), QByteArray());   // nothing is sent to a device that comes back
}

// limits.ini is read again when it changes on disk: the corner never says "in force" of a file
// that no longer is, a program does not start on it, and one that runs ends at the minimum.
void TestBenchWindow::limitsFollowTheFile()
{
    auto *state = m_form->findChild<QLabel *>(QStringLiteral("LimitsState"));
    WriteTestFile(QStringLiteral("limits.ini"), "; the engine's own\n[C]\nmax=90\n");
    QTRY_COMPARE(state->text(), QStringLiteral("Limits: C max 90 hold 500 ms"));
    WriteTestFile(QStringLiteral("limits.ini"), "; the engine's own\n[C]\nmax=9O\n");
    QTRY_COMPARE(state->text(), QStringLiteral("Limits NOT in force"));
    QVERIFY(state->toolTip().contains(QLatin1String("[C] max \"9O\" is not a number")));
    WriteTestFile(QStringLiteral("steps.txt"), "hold 40 60\n");
    {
        ModalBoxAnswerer answerer;
        QVERIFY(!m_form->RunProgramFile(QStringLiteral("steps.txt")));
        QCOMPARE(answerer.boxes.size(), 1);
    }
    QCOMPARE(m_device->read(100), QByteArray());

    // mended: the program runs; broken again while it runs: it ends at the minimum
    WriteTestFile(QStringLiteral("limits.ini"), "[C]\nmax=90\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));   // read at the start, changed or not
    QCOMPARE(m_device->read(), QByteArray("\x28"));
    WriteTestFile(QStringLiteral("limits.ini"), "[C]\nmax=\n");
    QTRY_VERIFY(!m_form->ProgramRunning());
    QCOMPARE(m_device->read(), QByteArray("\x01"));
    QVERIFY(m_form->P1->AlarmShown());
    QVERIFY2(m_form->P1->AlarmText().contains(QLatin1String("Limits not in force")), qPrintable(m_form->P1->AlarmText()));
    const QString recording = m_form->Recording()->Path();
    m_form->StopRecording("stopped by the user");
    QCOMPARE(eventsIn(recording).count("limit"), 1);
}

// A limit on a channel whose multiplier is 0 guards nothing: not in force, and the reason names it.
void TestBenchWindow::limitsThatCannotAct()
{
    WriteTestFile(QStringLiteral("limits.ini"), "[A]\nmax=8\n");
    ConfigData.SetChannel(chA, TChannelConfig{0, 100, 1, 0.0});
    m_form->ConfigProgram();
    auto *state = m_form->findChild<QLabel *>(QStringLiteral("LimitsState"));
    QCOMPARE(state->text(), QStringLiteral("Limits NOT in force"));
    QCOMPARE(state->toolTip(),
             QStringLiteral("Limits not in force: [A] max 8 cannot act: the A multiplier is 0, so every A reading is 0"));
    WriteTestFile(QStringLiteral("steps.txt"), "hold 40 60\n");
    ModalBoxAnswerer answerer;
    QVERIFY(!m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY(answerer.boxes[0].text.contains(QLatin1String("the A multiplier is 0")));
    QCOMPARE(m_device->read(100), QByteArray());
}

// A limited channel the device never sends ends a program after its stale time, at the minimum,
// with a limit row and the step marked unchecked.
void TestBenchWindow::silentChannelEndsTheProgram()
{
    WriteTestFile(QStringLiteral("limits.ini"), "[C]\nmax=90\n");
    m_form->LoadLimits();
    WriteTestFile(QStringLiteral("steps.txt"), "hold 40 60\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    QCOMPARE(m_device->read(), QByteArray("\x28"));
    for (int i = 0; i < 19; ++i) {
        m_now += 100;
        Receive(*m_form, "V00012A00002R01000");   // no C
    }
    at(m_now + 99);
    QVERIFY(m_form->ProgramRunning());
    at(m_now + 1);
    QVERIFY(!m_form->ProgramRunning());
    QCOMPARE(m_device->read(), QByteArray("\x01"));
    QVERIFY(m_form->P1->AlarmText().contains(QLatin1String("C limit could not be checked: no C reading for 2 s")));
    const QString recording = m_form->Recording()->Path();
    m_form->StopRecording("stopped by the user");
    const QList<CsvRow> steps = ReadCsv(ReadTestFile(QString(recording).replace(QLatin1String(".csv"), QLatin1String("-steps.csv"))));
    QCOMPARE(steps.size(), 2);
    QCOMPARE(FieldByName(steps, 1, "ended"), QByteArray("unchecked"));
}

// Two programs in one recording: two steps files, the first one's rows kept.
void TestBenchWindow::eachRunHasItsStepsFile()
{
    WriteTestFile(QStringLiteral("steps.txt"), "settle 0\nhold 20 1\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    at(2000);
    QVERIFY(!m_form->ProgramRunning());
    const QString recording = m_form->Recording()->Path();
    const QString first = QString(recording).replace(QLatin1String(".csv"), QLatin1String("-steps.csv"));
    const QByteArray firstRun = ReadTestFile(first);
    QVERIFY(firstRun.startsWith("step,"));
    WriteTestFile(QStringLiteral("steps.txt"), "settle 0\nhold 30 1\nhold 40 1\n");
    QVERIFY(m_form->RunProgramFile(QStringLiteral("steps.txt")));
    at(3000);
    at(4000);
    QVERIFY(!m_form->ProgramRunning());
    QCOMPARE(ReadTestFile(first), firstRun);
    const QList<CsvRow> second =
        ReadCsv(ReadTestFile(QString(recording).replace(QLatin1String(".csv"), QLatin1String("-steps-2.csv"))));
    QCOMPARE(second.size(), 3);
    QCOMPARE(second[1].value(1), QByteArray("hold 30 1"));
    QCOMPARE(m_device->read(), QByteArray("\x14\x01\x1E\x28\x01"));
}

QTEST_MAIN(TestBenchWindow)
#include "tst_benchwindow.moc"
