// Applying the configuration: the choice mappings, the port and its status texts and message
// box, the meter ranges and the sample interval, against real pseudo-terminals as devices.
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "windows/FormConfig.h"
#include "serial/ComPort.h"
#include "widgets/FreeButton.h"
#include "chart/iPlot.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMeter.h"
#include "windows/FormMain.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <termios.h>

class TestConfigProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void portStatus_data();
    void portStatus();
    void reopensAndPurgesEveryTime();
    void noPortClosesOpenPort();
    void lineSettingsFromRecord_data();
    void lineSettingsFromRecord();
    void meterRanges_data();
    void meterRanges();
    void sampleInterval_data();
    void sampleInterval();
    void sameIntervalKeepsTimerRunning();
    void chartFollowsTheConfiguration();
    void deviceGoingAwayMidLine();
    void configButtonAppliesHoweverDialogCloses_data();
    void configButtonAppliesHoweverDialogCloses();

private:
    // A pseudo-terminal linked as COM1 in the working directory, and a record that opens it.
    void linkDevice(const Pty &device);

    std::unique_ptr<WorkingFolder> m_folder;
    // Owns the main form; init points the global FormMain at it and cleanup clears that pointer
    // before destroying the form.
    std::unique_ptr<TFormMain> m_form;
};

void TestConfigProgram::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
}

void TestConfigProgram::cleanup()
{
    FormMain = nullptr;
    m_form.reset();
    m_folder.reset();
}

void TestConfigProgram::linkDevice(const Pty &device)
{
    // COM1 in the working directory links to the pseudo-terminal's slave, and port text "1" is
    // what makes ConfigProgram open it, as the opened row of portStatus shows.
    QVERIFY(QFile::link(device.slavePath(), "COM1"));
    ConfigData.SetPort("1");
    // all a pseudo-terminal carries: 8 data bits, no parity
    ConfigData.SetLine(0, 0, 1, 0);
}

void TestConfigProgram::portStatus_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("box");
    // Port text starting with 0 means no port: status COM plus the text, nothing opened and no
    // box, even with a device linked; an empty text or one naming no device gives "not opened" and
    // one box.
    QTest::newRow("no port") << QByteArray("0") << false << "COM0" << false << false;
    QTest::newRow("any text starting with 0") << QByteArray("05") << true << "COM05" << false << false;
    QTest::newRow("empty") << QByteArray() << false << "COM not opened" << false << true;
    QTest::newRow("no such device") << QByteArray("99") << false << "COM99 not opened" << false << true;
    QTest::newRow("opened") << QByteArray("1") << true << "COM1 Ok" << true << false;
}

void TestConfigProgram::portStatus()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, linked);
    QFETCH(QString, status);
    QFETCH(bool, open);
    QFETCH(bool, box);

    Pty device;
    if (linked)
        linkDevice(device);
    ConfigData.SetPort(port.constData());
    ConfigData.SetV(5, 50, 1.0, 0);
    ConfigData.SetPolling(2);

    // Collects every message box shown while it lives, with title, text, icon and buttons, for the
    // checks below.
    ModalBoxAnswerer answerer;
    m_form->ConfigProgram();

    QCOMPARE(m_form->SB1->PanelText(0), status);
    QVERIFY(!m_form->SB1->PanelToolTip(0).isEmpty());
    QCOMPARE(m_form->CP1->Connected(), open);
    QCOMPARE(answerer.boxes.size(), box ? 1 : 0);
    if (box) {
        QCOMPARE(answerer.boxes[0].title, QStringLiteral("ALT"));
        QCOMPARE(answerer.boxes[0].text, QStringLiteral("Cannot open COM port - Check configuration"));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(answerer.boxes[0].buttons, QStringList{"OK"});
    }
    // the meters and the interval are set whatever became of the port
    QCOMPARE(m_form->VMV->MinValue(), 5);
    QCOMPARE(m_form->VMV->MaxValue(), 50);
    // Polling 2 gives 5000 ms; sampleInterval shows 0 as 1000 and 5 as 60000, and the last test
    // shows 3 as 10000.
    QCOMPARE(m_form->TimerPolling->interval(), 5000);
}

void TestConfigProgram::reopensAndPurgesEveryTime()
{
    Pty device;
    linkDevice(device);
    ConfigData.SetV(0, 100, 1.0, 0);
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    QVERIFY(device.write("V00007\r"));
    QTRY_COMPARE(Stats.Count[chV], 1);

    // bytes that reach the line before the port is reopened are dropped by the purge
    QVERIFY(device.write("V00008\r"));
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    // The wait gives the purged line time to arrive had it survived, before checking that the
    // count is still 1.
    QTest::qWait(100);
    QCOMPARE(Stats.Count[chV], 1);
    QVERIFY(device.write("V00009\r"));
    QTRY_COMPARE(Stats.Count[chV], 2);
    QCOMPARE(Stats.Current[chV], 9.0);
}

void TestConfigProgram::noPortClosesOpenPort()
{
    Pty device;
    linkDevice(device);
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    // Applying port 0 to an already open port closes it, shows COM0 and raises no box.
    ConfigData.SetPort("0");
    ModalBoxAnswerer answerer;
    m_form->ConfigProgram();
    QVERIFY(!m_form->CP1->Connected());
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM0"));
    QVERIFY(answerer.boxes.isEmpty());
}

void TestConfigProgram::lineSettingsFromRecord_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("twoStops");
    // Speed 0 is 19200 and 3 is 2400, and -1 and 5 both fall to 9600; StopBits 1 gives two stop
    // bits, 0 and -1 one.
    QTest::newRow("19200, 1 stop bit") << 0 << 0 << int(B19200) << false;
    QTest::newRow("2400, 2 stop bits") << 3 << 1 << int(B2400) << true;
    QTest::newRow("speed -1 is 9600") << -1 << 0 << int(B9600) << false;
    QTest::newRow("speed 5 is 9600, stop bits -1 one") << 5 << -1 << int(B9600) << false;
}

void TestConfigProgram::lineSettingsFromRecord()
{
    QFETCH(int, speed);
    QFETCH(int, stopBits);
    QFETCH(int, baud);
    QFETCH(bool, twoStops);
    Pty device;
    linkDevice(device);
    ConfigData.SetLine(speed, 0, 1, stopBits);
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    termios t{};
    // Terminal settings belong to the terminal, so reading them through the slave descriptor shows
    // what CP1 set on the port it opened via COM1.
    QCOMPARE(tcgetattr(device.slaveFd(), &t), 0);
    QCOMPARE(int(cfgetospeed(&t)), baud);
    QCOMPARE(bool(t.c_cflag & CSTOPB), twoStops);
}

void TestConfigProgram::meterRanges_data()
{
    QTest::addColumn<QList<int>>("record");        // VMin, VMax, AMin, AMax, RMin, RMax, CMin, CMax
    QTest::addColumn<int>("applications");
    QTest::addColumn<QList<int>>("ranges");        // VMV, VMA, VMR, VMC as min, max
    using I = QList<int>;
    // Each bound is taken only if it stays on its side of the meter's other current bound, min
    // first: V starts at 0 to 20, so min 200 is refused, max 300 is taken, and a second
    // application then takes 200.
    QTest::newRow("above the range: max only")
        << I{200, 300, 0, 30, 0, 3000, -20, 120} << 1 << I{0, 300, 0, 30, 0, 3000, -20, 120};
    QTest::newRow("applied again: both")
        << I{200, 300, 0, 30, 0, 3000, -20, 120} << 2 << I{200, 300, 0, 30, 0, 3000, -20, 120};
    QTest::newRow("all-zero record")
        << I{0, 0, 0, 0, 0, 0, 0, 0} << 1 << I{0, 20, 0, 30, 0, 3000, 0, 120};
    // V 10 to 10: min 10 is below the current max 20 and taken, then max 10 is not above min 10
    // and refused.
    QTest::newRow("minimum equal to maximum")
        << I{10, 10, 0, 30, 0, 3000, -20, 120} << 1 << I{10, 20, 0, 30, 0, 3000, -20, 120};
    // A 50 to 10: min 50 is above the current max 30 and refused, then max 10 is above min 0 and
    // taken.
    QTest::newRow("reversed range")
        << I{20, 0, 50, 10, 0, 3000, -20, 120} << 1 << I{0, 20, 0, 10, 0, 3000, -20, 120};
    QTest::newRow("every meter new")
        << I{-5, 25, 1, 2, 100, 200, -50, 50} << 1 << I{-5, 25, 1, 2, 100, 200, -50, 50};
}

void TestConfigProgram::meterRanges()
{
    QFETCH(QList<int>, record);
    QFETCH(int, applications);
    QFETCH(QList<int>, ranges);
    ConfigData.SetPort("0");
    ConfigData.SetV(record[0], record[1], 1.0, 0);
    ConfigData.SetA(record[2], record[3], 1.0, 0);
    ConfigData.SetR(record[4], record[5], 1.0, 0);
    ConfigData.SetC(record[6], record[7], 1.0, 0);
    for (int i = 0; i < applications; ++i)
        m_form->ConfigProgram();
    const TVrMeter *meters[] = {m_form->VMV, m_form->VMA, m_form->VMR, m_form->VMC};
    QList<int> got;
    for (const TVrMeter *m : meters)
        got << m->MinValue() << m->MaxValue();
    QCOMPARE(got, ranges);
}

// A lane starts from its meter's range as configured (a range that is no range is left alone),
// and the chart says when its data are simulated.
void TestConfigProgram::chartFollowsTheConfiguration()
{
    ConfigData.SetPort("0");
    ConfigData.SetV(5, 50, 1.0, 0);
    ConfigData.SetA(0, 0, 1.0, 0);
    ConfigData.SetR(-100, 3000, 1.0, 0);
    ConfigData.SetSimulation(1);
    // A's configured range 0 to 0 is no range, so its lane must keep the span it had before.
    const AxisWindow before = m_form->P1->ChannelRange(chA);
    m_form->ConfigProgram();
    QCOMPARE(m_form->P1->ChannelRange(chV).min, 5.0);
    // Span is max minus min: 50 - 5 = 45.
    QCOMPARE(m_form->P1->ChannelRange(chV).span, 45.0);
    QCOMPARE(m_form->P1->ChannelRange(chR).min, -100.0);
    QCOMPARE(m_form->P1->ChannelRange(chA).span, before.span);
    QVERIFY(m_form->P1->Simulated());
    ConfigData.SetSimulation(0);
    m_form->ConfigProgram();
    QVERIFY(!m_form->P1->Simulated());
}

void TestConfigProgram::sampleInterval_data()
{
    QTest::addColumn<int>("polling");
    QTest::addColumn<int>("interval");
    // 6 and -1 leave 500, the interval the timer had before ConfigProgram.
    QTest::newRow("0") << 0 << 1000;
    QTest::newRow("5") << 5 << 60000;
    QTest::newRow("6 leaves it") << 6 << 500;
    QTest::newRow("-1 leaves it") << -1 << 500;
}

void TestConfigProgram::sampleInterval()
{
    QFETCH(int, polling);
    QFETCH(int, interval);
    ConfigData.SetPort("0");
    ConfigData.SetPolling(polling);
    m_form->ConfigProgram();
    QCOMPARE(m_form->TimerPolling->interval(), interval);
    QVERIFY(!m_form->TimerPolling->isActive());   // never started or stopped here
}

void TestConfigProgram::sameIntervalKeepsTimerRunning()
{
    ConfigData.SetPort("0");
    ConfigData.SetPolling(0);
    m_form->ConfigProgram();
    m_form->TimerPolling->start();
    // The timer is 300 ms into its 1000 ms; a restart by the second application would leave about
    // 1000 ms, so at most 750 shows it kept running, with room for scheduling delay.
    QTest::qWait(300);
    m_form->ConfigProgram();
    QVERIFY(m_form->TimerPolling->isActive());
    QVERIFY2(m_form->TimerPolling->remainingTime() <= 750,
             qPrintable(QString::number(m_form->TimerPolling->remainingTime())));
}

void TestConfigProgram::deviceGoingAwayMidLine()
{
    auto device = std::make_unique<Pty>();
    linkDevice(*device);
    ConfigData.SetV(0, 100, 1.0, 0);
    ModalBoxAnswerer answerer;
    m_form->ConfigProgram();
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM1 Ok"));
    // One whole line and three bytes of another; the test waits for RxCount to reach 3 before the
    // device goes.
    QVERIFY(device->write("V00005\rV00"));
    QTRY_COMPARE(RxCount, 3);
    // Destroying the Pty closes the device under the open port.
    device.reset();

    QTRY_COMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM1 not opened"));
    QVERIFY(!m_form->CP1->Connected());
    QVERIFY(answerer.boxes.isEmpty());   // no box: the recording goes on
    QCOMPARE(Stats.Count[chV], 1);
    QCOMPARE(QByteArray(RxLine), QByteArray());   // the cut line is dropped as the device goes
    QVERIFY(m_form->SB1->PanelToolTip(0).contains(QLatin1String("went away")));
}

void TestConfigProgram::configButtonAppliesHoweverDialogCloses_data()
{
    QTest::addColumn<QString>("button");   // what closes the dialog
    QTest::newRow("Ok") << "FBOk";
    QTest::newRow("Cancel") << "FBAnnulla";
    QTest::newRow("close box") << "";
}

void TestConfigProgram::configButtonAppliesHoweverDialogCloses()
{
    QFETCH(QString, button);
    TConfigData saved;
    saved.SetPort("0");
    saved.SetPolling(3);
    saved.Save("Cfg");
    TFormConfig dialog;
    FormConfig = &dialog;

    bool wasModal = false;
    QTimer closer;
    // Polls every 10 ms until the dialog is the active modal widget, then closes it once by the
    // named button or by close(), which stands for the close box.
    connect(&closer, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != &dialog)
            return;
        wasModal = true;
        closer.stop();
        if (button.isEmpty())
            dialog.close();
        else
            QTest::mouseClick(dialog.findChild<TFreeButton *>(button), Qt::LeftButton);
    });
    closer.start(10);
    // The click opens the dialog modally and returns only after the timer has closed it.
    QTest::mouseClick(m_form->FreeButton1, Qt::LeftButton);
    // Cleared before the local dialog is destroyed at the end of the test.
    FormConfig = nullptr;

    QVERIFY(wasModal);
    QVERIFY(!dialog.isVisible());
    // the record was loaded from the file at showing and applied after closing
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM0"));
    // Polling 3 from the saved file gives 10000 ms, the same for Ok, Cancel and the close box.
    QCOMPARE(m_form->TimerPolling->interval(), 10000);
}

// QTEST_MAIN makes a full QApplication here, which the widgets and the modal dialog need.
QTEST_MAIN(TestConfigProgram)
#include "tst_configprogram.moc"
