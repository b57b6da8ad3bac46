// Applying the configuration as a pure step, without a window: the choice tables and their
// defaults, and what a record turns into: the device and its line settings, the port's status
// texts, the meter ranges and the sample interval.
#include "config/ApplyConfig.h"
#include "config/LineSettings.h"

#include <QtTest>

#include <climits>

// Each data slot adds the rows that its test slot of the same name fetches, so each row runs as a
// separate case.
class TestApplyConfig : public QObject
{
    Q_OBJECT

private slots:
    void mappings_data();
    void mappings();
    void pollingInterval_data();
    void pollingInterval();
    void choiceTables();
    void port_data();
    void port();
    void lineSettings_data();
    void lineSettings();
    void metersAndInterval_data();
    void metersAndInterval();
    void noConfig_data();
    void noConfig();
};

// Each row pairs one stored index with what each Map function returns for it. Speed indices 0 to 4
// give 19200 down to 1200 baud. Any other value, here 5, -1 and the most negative int, falls back
// to 9600 baud, no parity, seven data bits and one stop bit. So index 1 and the fallback share
// 9600.
void TestApplyConfig::mappings_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("0") << 0 << int(br19200) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
    QTest::newRow("1") << 1 << int(br9600) << int(prEven) << int(dbEight) << int(sbTwoStopBits);
    QTest::newRow("2") << 2 << int(br4800) << int(prOdd) << int(dbSeven) << int(sbOneStopBit);
    QTest::newRow("3") << 3 << int(br2400) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
    QTest::newRow("4") << 4 << int(br1200) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
    QTest::newRow("5") << 5 << int(br9600) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
    QTest::newRow("-1") << -1 << int(br9600) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int; the
    // subtraction keeps the whole expression an int holding INT_MIN.
    QTest::newRow("most negative") << int(-2147483647 - 1) << int(br9600) << int(prNone) << int(dbSeven) << int(sbOneStopBit);
}

void TestApplyConfig::mappings()
{
    QFETCH(int, value);
    QFETCH(int, speed);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    // Casting each returned enum to int lets QCOMPARE match it against the int columns.
    QCOMPARE(int(MapSpeed(value)), speed);
    QCOMPARE(int(MapParity(value)), parity);
    QCOMPARE(int(MapDataBits(value)), dataBits);
    QCOMPARE(int(MapStopBits(value)), stopBits);
}

// Polling indices 0 to 5 name intervals of 1, 2, 5, 10, 30 and 60 s, given here in milliseconds.
// For 6 and -1, PollingInterval must return false and got must end as 0.
void TestApplyConfig::pollingInterval_data()
{
    QTest::addColumn<int>("polling");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("interval");
    const int ms[] = {1000, 2000, 5000, 10000, 30000, 60000};
    // addRow formats the row name, so these rows are named "0" to "5".
    for (int i = 0; i < 6; ++i)
        QTest::addRow("%d", i) << i << true << ms[i];
    QTest::newRow("6") << 6 << false << 0;
    QTest::newRow("-1") << -1 << false << 0;
}

void TestApplyConfig::pollingInterval()
{
    QFETCH(int, polling);
    QFETCH(bool, taken);
    QFETCH(int, interval);
    // got starts at 0, so a rejected index that writes a nonzero value into it shows up as a
    // mismatch.
    int got = 0;
    QCOMPARE(PollingInterval(polling, got), taken);
    QCOMPARE(got, interval);
}

// The dialog lists each table's labels in stored-index order; the labels name the settings.
void TestApplyConfig::choiceTables()
{
    // Five speeds, matching the indices 0 to 4 that MapSpeed turns into distinct speeds.
    QCOMPARE(ChoiceCount(kSpeedChoices), 5);
    // Entry 0 reads 19200 and entry 4 reads 1200, the same order MapSpeed uses, so a label's
    // position is its stored index.
    QCOMPARE(QByteArray(kSpeedChoices[0].Label), QByteArray("19200"));
    QCOMPARE(QByteArray(kSpeedChoices[4].Label), QByteArray("1200"));
    // ChoiceLabel finds an entry by its setting value, not by its position.
    QCOMPARE(QByteArray(ChoiceLabel(kParityChoices, prOdd)), QByteArray("O"));
    QCOMPARE(QByteArray(ChoiceLabel(kDataBitsChoices, dbEight)), QByteArray("8"));
    QCOMPARE(QByteArray(ChoiceLabel(kStopBitsChoices, sbTwoStopBits)), QByteArray("2"));
    QCOMPARE(ChoiceCount(kPollingChoices), 6);
    QCOMPARE(QByteArray(kPollingChoices[3].Label), QByteArray("10"));
    // ChoiceAt gives nullptr one past the last entry and below zero, so a stored index out of
    // range has no label.
    QVERIFY(ChoiceAt(kSpeedChoices, 5) == nullptr);
    QVERIFY(ChoiceAt(kSpeedChoices, -1) == nullptr);
}

// The device name is "COM" followed by the stored text unchanged. In these rows OpensPort is false
// just where the text begins with 0, while empty text still opens the device named "COM".
void TestApplyConfig::port_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("name");
    QTest::newRow("port 1") << QByteArray("1") << true << "COM1";
    QTest::newRow("two digits") << QByteArray("12") << true << "COM12";
    QTest::newRow("no port") << QByteArray("0") << false << "COM0";
    QTest::newRow("any text starting with 0") << QByteArray("05") << false << "COM05";
    QTest::newRow("empty: the device COM") << QByteArray() << true << "COM";
    // Fifteen characters come through whole, with nothing cut from the name.
    QTest::newRow("fifteen characters") << QByteArray("abcdefghijklmno") << true << "COMabcdefghijklmno";
}

void TestApplyConfig::port()
{
    QFETCH(QByteArray, port);
    QFETCH(bool, opens);
    QFETCH(QString, name);
    TConfigData config;
    config.SetPort(port.constData());
    const TAppliedConfig a = ApplyConfig(config);
    QCOMPARE(a.OpensPort, opens);
    QCOMPARE(a.Port.Name, name);
    // All three status texts derive from one name: the no-port text is the name alone, and the
    // other two append " Ok" or " not opened".
    QCOMPARE(a.StatusNoPort, name);
    QCOMPARE(a.StatusOpened, name + QStringLiteral(" Ok"));
    QCOMPARE(a.StatusNotOpened, name + QStringLiteral(" not opened"));
}

void TestApplyConfig::lineSettings_data()
{
    QTest::addColumn<QList<int>>("stored");   // Speed, Parity, DataBits, StopBits
    QTest::addColumn<QList<int>>("settings");
    using I = QList<int>;
    QTest::newRow("all zero") << I{0, 0, 0, 0} << I{br19200, prNone, dbSeven, sbOneStopBit};
    QTest::newRow("8E2 at 2400") << I{3, 1, 1, 1} << I{br2400, prEven, dbEight, sbTwoStopBits};
    QTest::newRow("odd parity at 1200") << I{4, 2, 0, 0} << I{br1200, prOdd, dbSeven, sbOneStopBit};
    QTest::newRow("out of range: the defaults") << I{5, 3, 2, -1} << I{br9600, prNone, dbSeven, sbOneStopBit};
    // INT_MIN and INT_MAX fall back the same way as the small out-of-range values.
    QTest::newRow("negative: the defaults") << I{-1, -7, INT_MIN, INT_MAX} << I{br9600, prNone, dbSeven, sbOneStopBit};
}

void TestApplyConfig::lineSettings()
{
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, settings);
    TConfigData config;
    // A port is set so that the record is not all zero; only the line settings vary between rows.
    config.SetPort("1");
    config.SetLine(stored[0], stored[1], stored[2], stored[3]);
    const TPortSettings p = ApplyConfig(config).Port;
    // Comparing the four fields as one list shows every mismatched field in a single failure
    // message.
    QCOMPARE((QList<int>{p.Speed, p.Parity, p.DataBits, p.StopBits}), settings);
}

void TestApplyConfig::metersAndInterval_data()
{
    QTest::addColumn<int>("polling");
    QTest::addColumn<bool>("setsInterval");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("1 s") << 0 << true << 1000;
    QTest::newRow("60 s") << 5 << true << 60000;
    QTest::newRow("6: left as it was") << 6 << false << 0;
    QTest::newRow("-1: left as it was") << -1 << false << 0;
}

void TestApplyConfig::metersAndInterval()
{
    QFETCH(int, polling);
    QFETCH(bool, setsInterval);
    QFETCH(int, intervalMs);
    TConfigData config;
    // Each channel gets its own range, including a negative minimum and the int extremes, and the
    // first two arguments must reach Min and Max unchanged.
    config.SetV(-1, 20, 1.0, 0);
    config.SetA(0, 30, 1.0, 0);
    config.SetR(200, 300, 1.0, 0);
    config.SetC(INT_MIN, INT_MAX, 1.0, 0);
    // Only the polling index varies. Rows 6 and -1 check that ApplyConfig leaves SetsInterval
    // false and IntervalMs 0 rather than picking an interval.
    config.SetPolling(polling);
    const TAppliedConfig a = ApplyConfig(config);
    // in channel order V, A, R, C, as stored; the meters decide what they take
    const int expected[4][2] = {{-1, 20}, {0, 30}, {200, 300}, {INT_MIN, INT_MAX}};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(a.Meters[i].Min, expected[i][0]);
        QCOMPARE(a.Meters[i].Max, expected[i][1]);
    }
    QCOMPARE(a.SetsInterval, setsInterval);
    QCOMPARE(a.IntervalMs, intervalMs);
}

// A first start is told that there is no configuration, rather than sent after a device.
void TestApplyConfig::noConfig_data()
{
    // Of these rows, only the one with no file and an all-zero record gets a text. An existing
    // file of zeros, or a record with a port set, gives an empty text.
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("zero");
    QTest::addColumn<QString>("text");
    QTest::newRow("no Cfg, all zero") << false << true << "no Cfg in /srv/bench: the configuration is all zero; open Config";
    QTest::newRow("a Cfg of zeros") << true << true << "";
    QTest::newRow("no Cfg, a record not saved") << false << false << "";
}

void TestApplyConfig::noConfig()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, zero);
    QFETCH(QString, text);
    TConfigData config;
    // Setting a port is enough to make the record non-zero.
    if (!zero)
        config.SetPort("1");
    // The folder passed here is the one the expected text names.
    QCOMPARE(NoConfigText(config, fileExists, QStringLiteral("/srv/bench")), text);
}

// Runs the slots without creating any application object, since the functions under test need no
// window or event loop.
QTEST_APPLESS_MAIN(TestApplyConfig)
#include "tst_applyconfig.moc"
