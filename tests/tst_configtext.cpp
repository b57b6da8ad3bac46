// The configuration as the one-line detail of a recording's start and config rows: every line
// setting, both framings and a damaged one, multipliers to the last digit.
#include "config/ConfigData.h"
#include "recording/ConfigText.h"
#include "Fixtures.h"

#include <QtTest>

// Registering TConfigData with Qt's meta-type system is what lets it be a QTest data column and be
// read back with QFETCH in text().
Q_DECLARE_METATYPE(TConfigData)

class TestConfigText : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

void TestConfigText::text_data()
{
    QTest::addColumn<TConfigData>("config");
    QTest::addColumn<QByteArray>("expected");
    // Each row converts the expected text to QByteArray because the column type must match exactly
    // what ConfigText returns for QCOMPARE to accept it.
    auto add = [](const char *name, const TConfigData &c, const char *expected) {
        QTest::newRow(name) << c << QByteArray(expected);
    };

    add("bench", BenchConfig(),
        "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    // A default-constructed record is expected to print "COM" with nothing after it, 19200 7N1,
    // and zero for every multiplier and decimal count.
    add("all zero, as at first start", TConfigData(),
        "COM 19200 7N1 multi-field; V x0 0 dec; A x0 0 dec; RPM x0 0 dec; C x0 0 dec");

    TConfigData c = BenchConfig();
    c.SetSinglePackets(1);
    add("single packets", c, "COM1 19200 8N1 single-packet; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    c = BenchConfig();
    // A framing value other than 0 or 1 is expected to be printed as is, in parentheses, after "no
    // framing".
    c.SetSinglePackets(7);
    add("damaged framing", c, "COM1 19200 8N1 no framing (7); V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");

    c = BenchConfig();
    // These rows reuse c without resetting it to the bench values, so only the line part of the
    // expected text changes from row to row.
    c.SetLine(1, 1, 0, 1);
    add("9600 7E2", c, "COM1 9600 7E2 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    c.SetLine(4, 2, 1, 0);
    add("1200 8O1", c, "COM1 1200 8O1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    c.SetLine(3, 1, 1, 0);
    add("2400 8E1", c, "COM1 2400 8E1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    c.SetLine(2, 0, 1, 0);
    add("4800 8N1", c, "COM1 4800 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");
    // The expected text shows the line settings the record holds after these choices, not the
    // numbers passed in.
    c.SetLine(9, 5, 2, 3);
    add("choices out of range as applied", c,
        "COM1 9600 7N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec");

    c = BenchConfig();
    // The port text follows "COM" unchanged. Multipliers print in shortest round-trip form, so 0.1
    // + 0.2 keeps all 17 digits and 1e300 becomes 1e+300.
    c.SetPort("/dev/ttyUSB0");
    c.SetV(0, 20, 0.30000000000000004, 5);
    c.SetA(0, 30, -2.5e-7, -1);
    c.SetR(0, 3000, 1e300, 3);
    add("long port name, odd multipliers and decimals", c,
        "COM/dev/ttyUSB0 19200 8N1 multi-field; V x0.30000000000000004 5 dec; A x-2.5e-07 -1 dec; "
        "RPM x1e+300 3 dec; C x0.1 1 dec");
}

void TestConfigText::text()
{
    QFETCH(TConfigData, config);
    QFETCH(QByteArray, expected);
    QCOMPARE(ConfigText(config), expected);
}

QTEST_GUILESS_MAIN(TestConfigText)
#include "tst_configtext.moc"
