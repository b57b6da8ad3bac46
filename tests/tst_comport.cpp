// The serial-port component against real pseudo-terminals: which device a port name opens,
// the line settings it opens with, exclusive use, what is read and written, and a device that
// goes away while open.
#include "serial/ComPort.h"
#include "Fixtures.h"
#include "PtyFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Used as the filesystem user id in the permission cases, so that a test run as root is refused
// like any other user.
constexpr uid_t kNobody = 65534;
} // namespace

class TestComPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lookUpDevice_data();
    void lookUpDevice();
    void opensLinkInWorkingDirectory();
    void openFailures_data();
    void openFailures();
    void secondOpenIsRefused();
    void pseudoTerminalTakesAnyFraming_data();
    void pseudoTerminalTakesAnyFraming();
    void waitsForDevice_data();
    void waitsForDevice();
    void refusedDeviceEndsWaiting();
    void closeStopsWaiting();
    void lineSettingsApplied_data();
    void lineSettingsApplied();
    void readsWhatWaitsAndWritesInOrder();
    void clearBufferDropsWaitingBytes();
    void deviceGoingAwayClosesPort();

private:
    // init makes a fresh working folder for every test function, so links such as COM1 or COMdev
    // made in one test are gone before the next, and cleanup removes it.
    std::unique_ptr<WorkingFolder> m_folder;
};

void TestComPort::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
}

void TestComPort::cleanup()
{
    m_folder.reset();
}

void TestComPort::lookUpDevice_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("existing");
    // Each entry has the form "name>target"; a name with no entry is not a link.
    QTest::addColumn<QStringList>("links");     // "name>target": symbolic links, existing or not
    QTest::addColumn<QString>("device");        // "./" stands for the working directory
    // Only part of the reason is given; lookUpDevice checks that the actual reason contains it.
    QTest::addColumn<QString>("missing");       // the reason when there is no device
    using L = QStringList;
    // A name that exists in the working directory wins over any /dev device.
    QTest::newRow("link in the working directory") << "COM1" << L{"COM1", "/dev/ttyUSB0"} << L{} << "./COM1" << "";
    // For COMn the order is /dev/ttyUSB, then /dev/ttyACM, then /dev/ttyS, each with the number n
    // - 1.
    QTest::newRow("USB adapter first") << "COM1" << L{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"} << L{} << "/dev/ttyUSB0" << "";
    QTest::newRow("then ACM") << "COM3" << L{"/dev/ttyACM2", "/dev/ttyS2"} << L{} << "/dev/ttyACM2" << "";
    QTest::newRow("then the serial port") << "COM2" << L{"/dev/ttyS1"} << L{} << "/dev/ttyS1" << "";
    // COM12 opens index 11; /dev/ttyUSB12 is ignored even though it exists.
    QTest::newRow("numbers count from 1") << "COM12" << L{"/dev/ttyUSB11", "/dev/ttyUSB12"} << L{} << "/dev/ttyUSB11" << "";
    QTest::newRow("nothing there") << "COM7" << L{"/dev/ttyUSB1"} << L{} << ""
        << "no such device: COM7 reaches /dev/ttyUSB6, /dev/ttyACM6 or /dev/ttyS6, none present";
    // the link is the user's choice: its device gone is no reason to open another one
    QTest::newRow("link to nothing") << "COM1" << L{"/dev/ttyUSB0", "/dev/ttyS0"} << L{"COM1>/dev/ttyUSB3"} << ""
        << "no such device: COM1 links to /dev/ttyUSB3, which is not there";
    QTest::newRow("link to something") << "COM1" << L{"COM1", "/dev/ttyUSB0"} << L{"COM1>/dev/pts/4"} << "./COM1" << "";
    // A port number must be a plain positive decimal: 0, an empty number, a sign, spaces or
    // trailing letters all give "names no device".
    QTest::newRow("COM0 is no number of a port") << "COM0" << L{"/dev/ttyUSB0"} << L{} << "" << "COM0 names no device";
    QTest::newRow("empty port text") << "COM" << L{"/dev/ttyS0"} << L{} << "" << "COM names no device";
    // A name with no number at all gets a reason that shows the ln -s command for making such a
    // link.
    QTest::newRow("not a number") << "COMx" << L{"/dev/ttyS0"} << L{} << "" << "ln -s /dev/ttyUSB0 COMx";
    QTest::newRow("signed number") << "COM+1" << L{"/dev/ttyS0"} << L{} << "" << "COM+1 names no device";
    // The reason repeats the name as given, so its trailing space makes two spaces before "names".
    QTest::newRow("trailing space") << "COM1 " << L{"/dev/ttyS0"} << L{} << "" << "COM1  names no device";
    QTest::newRow("digit, then a letter") << "COM1x" << L{"/dev/ttyUSB0"} << L{} << "" << "COM1x names no device";
    QTest::newRow("leading space") << "COM 1" << L{"/dev/ttyUSB0"} << L{} << "" << "COM 1 names no device";
    QTest::newRow("link named by any text") << "COMbench" << L{"COMbench"} << L{} << "./COMbench" << "";
    // A name that is a path is used unchanged, without checking that it exists.
    QTest::newRow("a path stands as it is") << "/dev/pts/7" << L{} << L{} << "/dev/pts/7" << "";
}

void TestComPort::lookUpDevice()
{
    QFETCH(QString, port);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, links);
    QFETCH(QString, device);
    QFETCH(QString, missing);
    if (device.startsWith(QLatin1String("./")))
        device = QDir::current().absoluteFilePath(device.mid(2));
    // Three lookups take the place of the file system: whether a path exists, a link's target
    // (empty when the path is no link), and a third that returns its argument unchanged. They
    // refer to this row's lists, so they are used only within this call.
    const TPathQueries paths{[&](const QString &p) { return existing.contains(p); },
                             [&](const QString &p) {
                                 for (const QString &l : links) {
                                     if (l.section('>', 0, 0) == p)
                                         return l.section('>', 1);
                                 }
                                 return QString();
                             },
                             [](const QString &p) { return p; }};
    const TDeviceLookup found = TComPort::LookUpDevice(port, paths);
    QCOMPARE(found.Device, device);
    // Every string contains the empty string, so the next line is what checks that a found device
    // comes with no reason.
    QVERIFY2(found.Missing.contains(missing), qPrintable(found.Missing));
    QCOMPARE(found.Missing.isEmpty(), missing.isEmpty());
}

void TestComPort::opensLinkInWorkingDirectory()
{
    Pty device;
    // The port name becomes a symbolic link, in the working folder, to the pseudo-terminal's slave
    // side.
    QVERIFY(QFile::link(device.slavePath(), "COM1"));
    TComPort port;
    port.SetPort("COM1");
    port.SetDataBits(dbEight);
    port.Open();
    QVERIFY(port.Connected());
    // the user can see which device was opened
    QVERIFY2(port.Status().contains(QDir::current().absoluteFilePath("COM1")), qPrintable(port.Status()));
    port.Close();
    QVERIFY(!port.Connected());
}

void TestComPort::openFailures_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no device") << "COMnothing" << int(TOpenFailure::NoDevice) << "no such device";
    QTest::newRow("link to nothing") << "COM7" << int(TOpenFailure::NoDevice)
                                     << "no such device: COM7 links to /nonexistent/tty, which is not there";
    QTest::newRow("not a terminal") << "COMfile" << int(TOpenFailure::Other) << "COMfile (";
    QTest::newRow("permission") << "COMlocked" << int(TOpenFailure::Permission)
                                << ": permission denied: add your user to the dialout group";
}

void TestComPort::openFailures()
{
    QFETCH(QString, port);
    QFETCH(int, failure);
    QFETCH(QString, reason);
    // Changing the filesystem user id to another user needs root; the other rows run as any user.
    if (failure == int(TOpenFailure::Permission) && ::geteuid() != 0)
        QSKIP("needs root to look at the device as another user");
    // The fixtures for every row are made each time, and each row's port name picks one of them.
    QVERIFY(QFile::link("/nonexistent/tty", "COM7"));
    QFile plain("COMfile");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), "COMlocked"));
    // Mode 0600 leaves the device to its owner alone, so the user nobody is refused.
    QCOMPARE(::chmod(QFile::encodeName(device.slavePath()).constData(), 0600), 0);

    TComPort com;
    com.SetPort(port);
    com.SetDataBits(dbEight);
    // root opens anything: the device is opened as nobody (this changes nothing for others)
    const uid_t saved = setfsuid(failure == int(TOpenFailure::Permission) ? kNobody : ::geteuid());
    // A failed Open throws EComPort and also records the failure kind and a status text, which are
    // checked below.
    QVERIFY_THROWS_EXCEPTION(EComPort, com.Open());
    // The id is restored before the remaining checks.
    setfsuid(saved);
    QVERIFY(!com.Connected());
    QCOMPARE(int(com.Failure()), failure);
    QVERIFY2(com.Status().contains(reason), qPrintable(com.Status()));
}

// A port held by another user of it is "in use", not a matter of permissions.
void TestComPort::secondOpenIsRefused()
{
    Pty device;
    TComPort first;
    first.SetPort(device.slavePath());
    first.SetDataBits(dbEight);
    first.Open();
    TComPort second;
    second.SetPort(device.slavePath());
    second.SetDataBits(dbEight);
    // The second open of a held device throws and is classed InUse, not Permission.
    QVERIFY_THROWS_EXCEPTION(EComPort, second.Open());
    QVERIFY(!second.Connected());
    QCOMPARE(second.Failure(), TOpenFailure::InUse);
    QVERIFY2(second.Status().endsWith(QLatin1String(": in use by another program")), qPrintable(second.Status()));
    QVERIFY(first.Connected());
    first.Close();
    // Once the first port is closed, the same object can open the device again.
    second.Open();   // free again once the first has let go
    QVERIFY(second.Connected());
}

// A pseudo-terminal has no framing: it opens whatever data bits and parity are asked, and says so.
void TestComPort::pseudoTerminalTakesAnyFraming_data()
{
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::newRow("7 bits, even parity") << int(dbSeven) << int(prEven);
    // Seven data bits and no parity are the first values of their types here, so this row is the
    // all-zero setting.
    QTest::newRow("7 bits, no parity (the all-zero record)") << int(dbSeven) << int(prNone);
    QTest::newRow("8 bits, odd parity") << int(dbEight) << int(prOdd);
}

void TestComPort::pseudoTerminalTakesAnyFraming()
{
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    Pty device;
    TComPort port;
    port.SetPort(device.slavePath());
    port.SetDataBits(TDataBits(dataBits));
    port.SetParityBits(TParityBits(parity));
    port.Open();
    QVERIFY(port.Connected());
    QVERIFY2(port.Status().contains(QLatin1String("a pseudo-terminal: it carries 8 data bits without parity")),
             qPrintable(port.Status()));
    QSignalSpy events(&port, &TComPort::RxChar);
    // Both bytes have the top bit set, which seven-bit framing would strip.
    QVERIFY(device.write("\xC3\xA9"));   // eight bits arrive whole
    char buffer[4];
    QByteArray got;
    // QTRY_VERIFY evaluates the whole expression again and again, so reads add up until both bytes
    // have come, even if they arrive in two pieces.
    QTRY_VERIFY((got += QByteArray(buffer, port.Read(buffer, sizeof buffer))).size() == 2);
    QCOMPARE(got, QByteArray("\xC3\xA9"));
}

// Waiting for a device: nothing opens while it is away; when it appears (a link made, or
// re-pointed at a new device) the port opens with its settings within about a second.
void TestComPort::waitsForDevice_data()
{
    QTest::addColumn<bool>("linkedBefore");   // a link to a device that is gone, re-pointed later
    QTest::newRow("link made later") << false;
    QTest::newRow("dangling link re-pointed") << true;
}

void TestComPort::waitsForDevice()
{
    QFETCH(bool, linkedBefore);
    if (linkedBefore)
        QVERIFY(QFile::link("/nonexistent/tty", "COMdev"));
    TComPort port;
    port.SetPort(QStringLiteral("COMdev"));
    port.SetDataBits(dbEight);
    // The port is tried once and found missing before waiting starts.
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Open());
    QCOMPARE(port.Failure(), TOpenFailure::NoDevice);
    QSignalSpy back(&port, &TComPort::DeviceBack);
    QSignalSpy ended(&port, &TComPort::WaitEnded);
    port.WaitForDevice();
    QVERIFY(port.Waiting());
    // During 1.5 s with no device, the port opens nothing and keeps waiting.
    QTest::qWait(1500);
    QCOMPARE(back.size(), 0);
    QVERIFY(port.Waiting());

    Pty device;
    // A dangling link, or none at all, is removed before the link to the live device is made.
    QFile::remove("COMdev");
    QVERIFY(QFile::link(device.slavePath(), "COMdev"));
    // The allowed 2.5 s covers the time the port takes to notice the device.
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 2500);
    QVERIFY(port.Connected());
    QVERIFY(!port.Waiting());
    // WaitEnded is not sent when the wait ends because the device came back; DeviceBack alone
    // marks that.
    QCOMPARE(ended.size(), 0);
    QVERIFY(device.write("x"));
    QSignalSpy events(&port, &TComPort::RxChar);
    // Receiving a byte shows that the reopened port delivers data.
    QTRY_VERIFY(!events.isEmpty());
}

// A device that is there but refuses (here: permission) is not tried for ever.
void TestComPort::refusedDeviceEndsWaiting()
{
    if (::geteuid() != 0)
        QSKIP("needs root to look at the device as another user");
    TComPort port;
    port.SetPort(QStringLiteral("COMdev"));
    port.SetDataBits(dbEight);
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Open());
    QSignalSpy back(&port, &TComPort::DeviceBack);
    QSignalSpy ended(&port, &TComPort::WaitEnded);
    port.WaitForDevice();
    Pty device;
    QCOMPARE(::chmod(QFile::encodeName(device.slavePath()).constData(), 0600), 0);
    QVERIFY(QFile::link(device.slavePath(), "COMdev"));
    // The wait runs as nobody, so each attempt to open the 0600 device is refused; the wait must
    // give up and send WaitEnded within 6 s.
    const uid_t saved = setfsuid(kNobody);
    const bool endedInTime = QTest::qWaitFor([&] { return !ended.isEmpty(); }, 6000);
    setfsuid(saved);
    QVERIFY(endedInTime);
    QCOMPARE(back.size(), 0);
    QVERIFY(!port.Waiting());
    // The failure kind changes from NoDevice at the first open to Permission, the cause that ended
    // the wait.
    QCOMPARE(port.Failure(), TOpenFailure::Permission);
}

void TestComPort::closeStopsWaiting()
{
    TComPort port;
    port.SetPort(QStringLiteral("COM1"));
    // Waiting can start without an earlier failed Open.
    port.WaitForDevice();
    QVERIFY(port.Waiting());
    port.Close();
    QVERIFY(!port.Waiting());
}

void TestComPort::lineSettingsApplied_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("twoStops");
    // Each row pairs a baud-rate setting with the termios speed constant the device must end up
    // with.
    QTest::newRow("19200, one stop bit") << int(br19200) << int(sbOneStopBit) << int(B19200) << false;
    QTest::newRow("9600, two stop bits") << int(br9600) << int(sbTwoStopBits) << int(B9600) << true;
    QTest::newRow("1200") << int(br1200) << int(sbOneStopBit) << int(B1200) << false;
}

void TestComPort::lineSettingsApplied()
{
    QFETCH(int, rate);
    QFETCH(int, stopBits);
    QFETCH(int, speed);
    QFETCH(bool, twoStops);
    Pty device;
    TComPort port;
    port.SetPort(device.slavePath());
    port.SetBaudRate(TBaudRate(rate));
    port.SetStopBits(TStopBits(stopBits));
    // a pseudo-terminal keeps speed and stop bits but always carries 8 bits without parity
    port.SetDataBits(dbEight);
    port.Open();   // DTR and RTS are refused by a pseudo-terminal: that is no failure

    // The slave side's termios after Open shows what was applied: speed, the stop-bit flag, and
    // neither software nor hardware flow control.
    termios t{};
    QCOMPARE(tcgetattr(device.slaveFd(), &t), 0);
    QCOMPARE(int(cfgetispeed(&t)), speed);
    QCOMPARE(bool(t.c_cflag & CSTOPB), twoStops);
    QCOMPARE(t.c_iflag & (IXON | IXOFF), tcflag_t(0));
    QCOMPARE(t.c_cflag & CRTSCTS, tcflag_t(0));
}

void TestComPort::readsWhatWaitsAndWritesInOrder()
{
    Pty device;
    TComPort port;
    port.SetPort(device.slavePath());
    port.SetDataBits(dbEight);
    port.Open();
    QSignalSpy events(&port, &TComPort::RxChar);
    // A NUL and a carriage return are among the bytes, so reading must neither stop at NUL nor
    // translate the line ending.
    QVERIFY(device.write(QByteArray("A\0B\r", 4)));
    QTRY_VERIFY(!events.isEmpty());
    // The signal's first argument is a byte count; the four bytes may arrive in pieces, so any
    // count from 1 to 4 is accepted.
    const int count = events.first().at(0).toInt();
    QVERIFY(count > 0 && count <= 4);
    char buffer[16];
    QByteArray got;
    QTRY_VERIFY((got += QByteArray(buffer, port.Read(buffer, sizeof buffer))).size() == 4);
    QCOMPARE(got, QByteArray("A\0B\r", 4));

    // While the port is open, WriteCh returns 1 for each byte written, and the bytes reach the
    // device in the order they were written.
    for (char c : {char(1), char(0x25), char(0x63), char(0x5A)})
        QCOMPARE(port.WriteCh(c), 1);
    QByteArray sent;
    QTRY_COMPARE((sent += device.read(20)), QByteArray("\x01\x25\x63\x5A"));
    port.Close();
    // After Close, writing sends nothing and WriteCh returns 0.
    QCOMPARE(port.WriteCh(0x10), 0);
}

void TestComPort::clearBufferDropsWaitingBytes()
{
    Pty device;
    TComPort port;
    port.SetPort(device.slavePath());
    port.SetDataBits(dbEight);
    port.Open();
    QVERIFY(device.write("stale bytes\r"));
    // 50 ms gives the stale bytes time to reach the port's side before they are dropped.
    QTest::qWait(50);
    port.ClearBuffer(true, true);
    QSignalSpy events(&port, &TComPort::RxChar);
    QVERIFY(device.write("new"));
    QTRY_VERIFY(!events.isEmpty());
    char buffer[64];
    QByteArray got;
    // The bytes gathered must equal exactly "new", so any stale byte left after ClearBuffer fails
    // the test.
    QTRY_VERIFY((got += QByteArray(buffer, port.Read(buffer, sizeof buffer))).size() >= 3);
    QCOMPARE(got, QByteArray("new"));
}

void TestComPort::deviceGoingAwayClosesPort()
{
    // The device is held in a unique_ptr so that it can be destroyed while the port still has it
    // open.
    auto device = std::make_unique<Pty>();
    TComPort port;
    port.SetPort(device->slavePath());
    port.SetDataBits(dbEight);
    port.Open();
    QSignalSpy lost(&port, &TComPort::DeviceLost);
    QSignalSpy events(&port, &TComPort::RxChar);
    QVERIFY(device->write("V001"));
    QTRY_VERIFY(!events.isEmpty());
    device.reset();   // the device hangs up: both sides of the line are gone

    // DeviceLost comes exactly once, and the port then counts as closed with a status that says
    // the device went away.
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!port.Connected());
    QVERIFY(port.Status().contains(QLatin1String("went away")));
    // closed, so nothing keeps reporting: no further signal however long we wait
    const int eventsBefore = events.size();
    // For 200 ms after the loss, neither more DeviceLost signals nor more RxChar signals may
    // arrive.
    QTest::qWait(200);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(events.size(), eventsBefore);
}

QTEST_GUILESS_MAIN(TestComPort)
#include "tst_comport.moc"
