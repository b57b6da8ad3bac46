// A device that comes and goes, against real pseudo-terminals: the window waits for a device
// that is lost or missing and goes on receiving when it is back, without a user's action and
// without sending the set-point by itself; a port refused for another reason is not retried;
// the ALT box and the port panel's tool tip say why.
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "windows/FormMain.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <memory>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kBackWithinMs = 2500;   // a try a second, and a little more
constexpr uid_t kNobody = 65534;
} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resumesAfterHangUpMidLine();
    void deviceAppearsAfterStartUpBox();
    void refusedPortIsNotRetried_data();
    void refusedPortIsNotRetried();
    void danglingLinkOpensNothingElse();
    void lostDeviceIsTheOneWaitedFor();
    void applyingTheConfigurationEndsTheWait_data();
    void applyingTheConfigurationEndsTheWait();

private:
    // The record names port "b": COMb, a link in the working folder, reaches no /dev device by
    // number, so only the link the test makes can open it.
    static void useLink(const QString &target);
    QString portTip() const { return m_form->SB1->PanelToolTip(0); }

    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TFormMain> m_form;
};

void TestReconnect::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    ConfigData.SetV(0, 100, 1.0, 0);
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
}

void TestReconnect::cleanup()
{
    FormMain = nullptr;
    m_form.reset();
    m_folder.reset();
}

void TestReconnect::useLink(const QString &target)
{
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(target, QStringLiteral("COMb")));
}

void TestReconnect::resumesAfterHangUpMidLine()
{
    auto first = std::make_unique<Pty>();
    useLink(first->slavePath());
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    QVERIFY(first->write("V00010\r"));
    QTRY_COMPARE(Stats.Count[chV], 1);

    QVERIFY(first->write("V000"));   // the device hangs up in the middle of a line
    QTest::qWait(50);
    first.reset();
    QTRY_VERIFY(!m_form->CP1->Connected());
    // the chart shows the time away as a gap, and the ticks add nothing meanwhile
    TiPlotChannel *v = m_form->P1->GetChannel(chV);
    const int points = v->Count();
    QVERIFY(std::isnan(v->Y(points - 1)));
    m_form->TimerPollingTimer();
    QCOMPARE(v->Count(), points);
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COMb not opened"));
    QVERIFY2(portTip().contains(QLatin1String("went away")) && portTip().contains(QLatin1String("waiting for it")),
             qPrintable(portTip()));
    // what the meters, read-outs and chart show is old, and they say so
    QVERIFY(m_form->VMV->Stale() && m_form->VMC->Stale());
    QVERIFY(m_form->VMCurrent->Stale() && m_form->VMUnits->Stale());
    QVERIFY2(m_form->P1->DeviceLostText().startsWith(QLatin1String("Device lost at ")),
             qPrintable(m_form->P1->DeviceLostText()));

    Pty second;   // a new device, and the link pointed at it
    useLink(second.slavePath());
    QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), kBackWithinMs);
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COMb Ok"));
    QVERIFY2(portTip().contains(QLatin1String("Came back at")), qPrintable(portTip()));
    // nothing is sent by itself: the throttle must not jump without a person
    QVERIFY(m_form->S1->Unsent());
    QVERIFY(!m_form->S1->toolTip().isEmpty());
    QCOMPARE(second.read(300), QByteArray());
    QVERIFY(m_form->VMV->Stale());   // back, but no reading yet
    QVERIFY(!m_form->P1->DeviceLostText().isEmpty());

    // the cut line is dropped, not joined to the first bytes of the new device
    QVERIFY(second.write("V00020\r"));
    QTRY_COMPARE(Stats.Count[chV], 2);
    QCOMPARE(Stats.Current[chV], 20.0);
    QCOMPARE(v->Y(v->Count() - 1), 20.0);   // the trace goes on after the gap
    QVERIFY(!m_form->VMV->Stale() && !m_form->VMAve->Stale());
    QCOMPARE(m_form->P1->DeviceLostText(), QString());

    m_form->show();
    m_form->S1->setFocus();
    QTest::keyClick(m_form->S1, Qt::Key_Right);
    QCOMPARE(second.read(), QByteArray("\x01"));
    QVERIFY(!m_form->S1->Unsent());
}

void TestReconnect::deviceAppearsAfterStartUpBox()
{
    ModalBoxAnswerer answerer;
    m_form->ConfigProgram();
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("ALT"));
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Cannot open COM port - Check configuration"));
    QVERIFY2(answerer.boxes[0].informativeText.startsWith(QLatin1String("no such device: COMb")),
             qPrintable(answerer.boxes[0].informativeText));
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COMb not opened"));
    QVERIFY2(portTip().contains(QLatin1String("waiting for it")), qPrintable(portTip()));

    Pty device;
    useLink(device.slavePath());
    QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), kBackWithinMs);
    QCOMPARE(answerer.boxes.size(), 1);   // shown once
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COMb Ok"));
    QVERIFY(device.write("V00007\r"));
    QTRY_COMPARE(Stats.Current[chV], 7.0);
}

// Refused for a reason other than a missing device: the box says why, and the port is not tried
// again, also once the reason is gone.
void TestReconnect::refusedPortIsNotRetried_data()
{
    QTest::addColumn<bool>("permission");   // else: held by another user of the port
    QTest::addColumn<QString>("reason");
    QTest::newRow("permission") << true << ": permission denied: add your user to the dialout group";
    QTest::newRow("in use") << false << ": in use by another program";
}

void TestReconnect::refusedPortIsNotRetried()
{
    QFETCH(bool, permission);
    QFETCH(QString, reason);
    if (permission && ::geteuid() != 0)
        QSKIP("needs root to look at the device as another user");
    Pty device;
    useLink(device.slavePath());
    auto holder = std::make_unique<TComPort>();
    if (permission) {
        QCOMPARE(::chmod(QFile::encodeName(device.slavePath()).constData(), 0600), 0);
    } else {
        holder->SetPort(device.slavePath());
        holder->Open();
    }

    ModalBoxAnswerer answerer;
    const uid_t saved = setfsuid(permission ? kNobody : ::geteuid());
    m_form->ConfigProgram();
    setfsuid(saved);
    holder.reset();   // the reason is gone now
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes[0].informativeText.endsWith(reason), qPrintable(answerer.boxes[0].informativeText));
    QVERIFY(!m_form->CP1->Waiting());
    QTest::qWait(1500);
    QVERIFY(!m_form->CP1->Connected());
    QVERIFY2(portTip().endsWith(reason), qPrintable(portTip()));
}

// A COM link whose device is gone is the user's choice: COM1 does not fall through to
// /dev/ttyS0 (or any other device that happens to be there), it waits for its own.
void TestReconnect::danglingLinkOpensNothingElse()
{
    ConfigData.SetPort("1");
    QVERIFY(QFile::link(QStringLiteral("/nonexistent/ttyUSB0"), QStringLiteral("COM1")));
    ModalBoxAnswerer answerer;
    m_form->ConfigProgram();
    QVERIFY(!m_form->CP1->Connected());
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].informativeText,
             QStringLiteral("no such device: COM1 links to /nonexistent/ttyUSB0, which is not there"));
    QVERIFY(m_form->CP1->Waiting());
}

// The device went away with its link (as an adapter's udev link does): while it is away, COM1
// does not reach whatever /dev device its number names; the link coming back does.
void TestReconnect::lostDeviceIsTheOneWaitedFor()
{
    ConfigData.SetPort("1");
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slavePath(), QStringLiteral("COM1")));
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    first.reset();
    QVERIFY(QFile::remove(QStringLiteral("COM1")));
    QTRY_VERIFY(!m_form->CP1->Connected());
    QTest::qWait(1500);
    QVERIFY2(!m_form->CP1->Connected(), qPrintable(m_form->CP1->Status()));
    QVERIFY(m_form->CP1->Waiting());

    Pty second;
    QVERIFY(QFile::link(second.slavePath(), QStringLiteral("COM1")));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), kBackWithinMs);
    QVERIFY(m_form->CP1->Status().contains(QDir::current().absoluteFilePath(QStringLiteral("COM1"))));
}

// The configuration applied while the lost device is waited for: the port it names now is the
// one opened, and with no port at all nothing is waited for any more.
void TestReconnect::applyingTheConfigurationEndsTheWait_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("another port") << QStringLiteral("c");
    QTest::newRow("no port") << QStringLiteral("0");
}

void TestReconnect::applyingTheConfigurationEndsTheWait()
{
    QFETCH(QString, port);
    auto first = std::make_unique<Pty>();
    useLink(first->slavePath());
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    first.reset();
    QTRY_VERIFY(m_form->CP1->Waiting());

    Pty other;
    QVERIFY(QFile::link(other.slavePath(), QStringLiteral("COMc")));
    ConfigData.SetPort(port.toLatin1().constData());
    m_form->ConfigProgram();
    QVERIFY(!m_form->CP1->Waiting());
    if (port == QLatin1String("c")) {
        QVERIFY2(m_form->CP1->Connected(), qPrintable(m_form->CP1->Status()));
        QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COMc Ok"));
        return;
    }
    // the old device back under its old name is not opened
    Pty back;
    useLink(back.slavePath());
    QTest::qWait(kBackWithinMs);
    QVERIFY(!m_form->CP1->Connected());
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
