// The set-point slider against a real pseudo-terminal: what the device receives for each key,
// drag and position, and nothing while the port is closed.
#include "serial/ComPort.h"
#include "widgets/iSlider.h"
#include "windows/FormMain.h"
#include "PtyFixture.h"

#include <QtTest>

#include <memory>

// Each test gets a fresh pseudo-terminal and a fresh main window whose port is open on the
// terminal's slave path, with the slider focused.
class TestSetPoint : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void positions_data();
    void positions();
    void slowDragRepeatsByte();
    void quickKeysArriveInOrder();
    void nothingWithPortClosed();

private:
    std::unique_ptr<Pty> m_device;
    std::unique_ptr<TFormMain> m_form;
};

void TestSetPoint::init()
{
    m_device = std::make_unique<Pty>();
    QVERIFY(m_device->isOpen());
    m_form = std::make_unique<TFormMain>();
    // Points the global FormMain at this window; cleanup nulls it before the window is destroyed,
    // so the global never outlives its object.
    FormMain = m_form.get();
    m_form->CP1->SetPort(m_device->slavePath());
    m_form->CP1->SetDataBits(dbEight);
    // a port that does not open fails this test with its reason, not the whole program
    try {
        m_form->CP1->Open();
    } catch (const EComPort &e) {
        QFAIL(e.what());
    }
    QVERIFY(m_form->CP1->Connected());
    m_form->show();
    m_form->S1->setFocus();
}

void TestSetPoint::cleanup()
{
    FormMain = nullptr;
    m_form.reset();
    // The window, with its open port, goes first, then the pseudo-terminal whose slave path that
    // port opened.
    m_device.reset();
}

// The rows expect the byte to be the position truncated to a whole number, sent only between 1 and
// 99: Up from 37.9 gives 38.9, sent as 0x26 (38); Page Down from 100 gives 90 (0x5A); Page Up from
// 95 clamps to 100 and sends nothing.
void TestSetPoint::keys_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Right from 0") << 0.0 << int(Qt::Key_Right) << QByteArray("\x01");
    QTest::newRow("End reaches 100: nothing") << 1.0 << int(Qt::Key_End) << QByteArray();
    QTest::newRow("End at 100: nothing") << 100.0 << int(Qt::Key_End) << QByteArray();
    QTest::newRow("Page Down from 100") << 100.0 << int(Qt::Key_PageDown) << QByteArray("\x5A");
    QTest::newRow("Page Up from 95 clamps to 100") << 95.0 << int(Qt::Key_PageUp) << QByteArray();
    QTest::newRow("Left to 0: nothing") << 1.0 << int(Qt::Key_Left) << QByteArray();
    QTest::newRow("Up from 37.9 truncates") << 37.9 << int(Qt::Key_Up) << QByteArray("\x26");
    QTest::newRow("Down from 99.5") << 99.5 << int(Qt::Key_Down) << QByteArray("\x62");
    QTest::newRow("Home to 0: nothing") << 50.0 << int(Qt::Key_Home) << QByteArray();
}

void TestSetPoint::keys()
{
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(QByteArray, sent);
    // Setting the start position may itself send a byte; this read drains it so only the key's
    // byte is compared.
    m_form->S1->SetPosition(start);
    m_device->read(100);   // what the start position sent is not this row's business
    QTest::keyClick(m_form->S1, Qt::Key(key));
    QCOMPARE(m_device->read(200), sent);
}

void TestSetPoint::positions_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QByteArray>("sent");
    // 99.8 truncates to 99 (0x63) and 50.99 to 50 (0x32); 0.4 truncates to 0 and, like 100, sends
    // nothing.
    QTest::newRow("99.8") << 99.8 << QByteArray("\x63");
    QTest::newRow("0.4") << 0.4 << QByteArray();
    QTest::newRow("1") << 1.0 << QByteArray("\x01");
    QTest::newRow("50.99") << 50.99 << QByteArray("\x32");
    QTest::newRow("100") << 100.0 << QByteArray();
}

void TestSetPoint::positions()
{
    QFETCH(double, position);
    QFETCH(QByteArray, sent);
    m_form->S1->SetPosition(position);
    QCOMPARE(m_device->read(200), sent);
}

void TestSetPoint::slowDragRepeatsByte()
{
    m_form->S1->SetPosition(37.0);
    m_device->read(100);
    const QPoint from(100, 20);
    QTest::mousePress(m_form->S1, Qt::LeftButton, Qt::NoModifier, from);
    for (int dx = 1; dx <= 3; ++dx)
        QTest::mouseMove(m_form->S1, from + QPoint(dx, 0));
    QTest::mouseRelease(m_form->S1, Qt::LeftButton, Qt::NoModifier, from + QPoint(3, 0));
    // each pixel moves the position by a fraction of a unit: 37.x is sent again before 38
    const QByteArray got = m_device->read(200);
    // The count is checked first so that a wrong count reports the received bytes in hex.
    QVERIFY2(got.size() == 3, got.toHex().constData());
    QCOMPARE(got.front(), char(0x25));
    QCOMPARE(got.back(), char(0x26));
}

void TestSetPoint::quickKeysArriveInOrder()
{
    QByteArray expected;
    // The slider starts at 0 in a fresh window, so the i-th Right click is expected to send byte
    // i.
    for (int i = 1; i <= 60; ++i) {
        QTest::keyClick(m_form->S1, Qt::Key_Right);
        expected += char(i);
    }
    QByteArray got;
    // The bytes may come over several reads; each retry appends the next read to got until all 60
    // match or the retry times out.
    QTRY_COMPARE((got += m_device->read(50)), expected);
}

void TestSetPoint::nothingWithPortClosed()
{
    // With the port closed the slider still moves, as the last check shows, but the device
    // receives nothing.
    m_form->CP1->Close();
    QTest::keyClick(m_form->S1, Qt::Key_Right);
    m_form->S1->SetPosition(42.0);
    QCOMPARE(m_device->read(200), QByteArray());
    QCOMPARE(m_form->S1->Position(), 42.0);
}

QTEST_MAIN(TestSetPoint)
#include "tst_setpoint.moc"
