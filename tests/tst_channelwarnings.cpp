// Channel settings that make no sense, said in words: a multiplier of 0 or one that is no
// number, a meter minimum not below its maximum, decimals the read-outs cannot show.
#include "config/ChannelWarnings.h"

#include <QtTest>

#include <limits>

class TestChannelWarnings : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs one channel's minimum, maximum, decimals and multiplier with the exact
    // sentences expected, in order; an empty list means the settings raise nothing.
    void warnings_data();
    void warnings();
};

void TestChannelWarnings::warnings_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("dec");
    QTest::addColumn<double>("mult");
    QTest::addColumn<QStringList>("said");
    // Infinity stands for a multiplier that is no number, and its printed form "inf" is what the
    // expected sentence carries.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("sound") << 0 << 20 << 1 << 0.1 << QStringList();
    // A range below zero and a negative multiplier both pass: only minimum below maximum matters,
    // and 3 is the top of the 0 to 3 decimals the read-outs show.
    QTest::newRow("negative range, 3 decimals") << -20 << -1 << 3 << -1.0 << QStringList();
    QTest::newRow("multiplier 0") << 0 << 20 << 1 << 0.0 << QStringList{"V: multiplier 0, every V reading would be 0"};
    QTest::newRow("multiplier infinite")
        << 0 << 20 << 1 << inf << QStringList{"V: multiplier inf, no V reading would be a number"};
    QTest::newRow("min equals max")
        << 5 << 5 << 1 << 1.0 << QStringList{"V: meter minimum 5 is not below its maximum 5, the meter cannot show a range"};
    QTest::newRow("min above max")
        << 30 << 20 << 1 << 1.0
        << QStringList{"V: meter minimum 30 is not below its maximum 20, the meter cannot show a range"};
    QTest::newRow("4 decimals") << 0 << 20 << 4 << 1.0 << QStringList{"V: 4 decimals, the read-outs show 0 to 3"};
    QTest::newRow("negative decimals") << 0 << 20 << -1 << 1.0 << QStringList{"V: -1 decimals, the read-outs show 0 to 3"};
    // Two faults at once give two sentences, the multiplier's first and then the range's; 0
    // decimals raises nothing.
    QTest::newRow("the all-zero record")
        << 0 << 0 << 0 << 0.0
        << QStringList{"V: multiplier 0, every V reading would be 0",
                       "V: meter minimum 0 is not below its maximum 0, the meter cannot show a range"};
}

void TestChannelWarnings::warnings()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, dec);
    QFETCH(double, mult);
    QFETCH(QStringList, said);
    // The braces fill TChannelConfig in the order of its fields, and the tag 'V' begins every
    // sentence.
    QCOMPARE(ChannelWarnings('V', TChannelConfig{min, max, dec, mult}), said);
}

QTEST_GUILESS_MAIN(TestChannelWarnings)
#include "tst_channelwarnings.moc"
