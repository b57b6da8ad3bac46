// Limits judged against the configuration: a limit on a channel whose readings are all 0, or
// never numbers, or never decoded at all, guards nothing, and the limits are not in force then;
// what can be checked still is.
#include "limits/LimitsInForce.h"

#include <QtTest>

#include <limits>

class TestLimitsInForce : public QObject
{
    Q_OBJECT

private slots:
    void judged_data();
    void judged();
};

void TestLimitsInForce::judged_data()
{
    QTest::addColumn<int>("status");          // TLimitsStatus of the file
    QTest::addColumn<int>("limitChannel");    // the channel with a limit, -1: none
    QTest::addColumn<int>("zeroChannel");     // the channel whose multiplier is changed, -1: none
    QTest::addColumn<double>("multiplier");
    QTest::addColumn<int>("framing");         // SinglePackets
    QTest::addColumn<bool>("inForce");
    QTest::addColumn<QString>("message");     // "": the file's own
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int file = int(TLimitsStatus::InForce);
    QTest::newRow("no file") << int(TLimitsStatus::NoFile) << -1 << -1 << 1.0 << 0 << true << "";
    QTest::newRow("a file with an error") << int(TLimitsStatus::NotInForce) << -1 << -1 << 1.0 << 0 << false << "";
    QTest::newRow("limits that act") << file << int(chC) << -1 << 1.0 << 0 << true << "";
    QTest::newRow("multiplier 0 on the limited channel")
        << file << int(chA) << int(chA) << 0.0 << 0 << false
        << "Limits not in force: [A] max 8 cannot act: the A multiplier is 0, so every A reading is 0";
    QTest::newRow("multiplier 0 elsewhere") << file << int(chC) << int(chV) << 0.0 << 0 << true << "";
    QTest::newRow("multiplier not a number")
        << file << int(chR) << int(chR) << nan << 1 << false
        << "Limits not in force: [RPM] max 8 cannot act: the RPM multiplier is nan, so no RPM reading is a number";
    QTest::newRow("framing neither")
        << file << int(chC) << -1 << 1.0 << 2 << false
        << "Limits not in force: [C] max 8 cannot act: the framing setting is 2, neither multi-field nor single "
           "packets, so no reading is decoded";
}

void TestLimitsInForce::judged()
{
    QFETCH(int, status);
    QFETCH(int, limitChannel);
    QFETCH(int, zeroChannel);
    QFETCH(double, multiplier);
    QFETCH(int, framing);
    QFETCH(bool, inForce);
    QFETCH(QString, message);
    TLimitsLoad load;
    load.Status = TLimitsStatus(status);
    load.Message = QStringLiteral("the file's message");
    if (limitChannel >= 0)
        load.Limits.Channels[limitChannel].Max = 8;
    TConfigData config;
    for (int ch = 0; ch < kChannelCount; ++ch)
        config.SetChannel(ch, TChannelConfig{0, 100, 1, ch == zeroChannel ? multiplier : 1.0});
    config.SetSinglePackets(uint8_t(framing));

    const TLimitsInForce judged = JudgeLimits(load, config);
    QCOMPARE(judged.InForce, inForce);
    QCOMPARE(judged.Message, message.isEmpty() ? load.Message : message);
    // what can be checked still is
    QVERIFY(judged.Limits == load.Limits);
}

QTEST_GUILESS_MAIN(TestLimitsInForce)
#include "tst_limitsinforce.moc"
