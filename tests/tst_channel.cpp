// The channel tables: what decoding knows of each channel (its tag and its single-packet panel),
// its group in the configuration record, and the window's binding of it to its meter, enable box
// and chart trace.
#include "acquisition/Channel.h"
#include "config/ConfigData.h"
#include "windows/ChannelWidgets.h"

#include <QtTest>

class TestChannel : public QObject
{
    Q_OBJECT

private slots:
    void channels_data();
    void channels();
};

void TestChannel::channels_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<char>("tag");
    QTest::addColumn<int>("statusPanel");
    QTest::addColumn<double>("mult");      // the record's named accessor for this channel
    QTest::addColumn<int>("dec");
    QTest::addColumn<QByteArray>("meter");
    QTest::addColumn<int>("left");
    QTest::addColumn<QByteArray>("enableBox");
    QTest::addColumn<int>("chartChannel");
    QTest::addColumn<QByteArray>("chartTitle");
    QTest::newRow("V") << int(chV) << 'V' << 1 << 1.5 << 0 << QByteArray("VMV") << 308 << QByteArray("PChV") << 0 << QByteArray("V");
    QTest::newRow("A") << int(chA) << 'A' << 2 << 2.5 << 1 << QByteArray("VMA") << 148 << QByteArray("PChA") << 1 << QByteArray("A");
    QTest::newRow("R") << int(chR) << 'R' << 3 << 3.5 << 2 << QByteArray("VMR") << 468 << QByteArray("PChR") << 2 << QByteArray("RPM");
    QTest::newRow("C") << int(chC) << 'C' << 4 << 4.5 << 3 << QByteArray("VMC") << 628 << QByteArray("PChC") << 3 << QByteArray("C");
}

void TestChannel::channels()
{
    QFETCH(int, channel);
    QFETCH(char, tag);
    QFETCH(int, statusPanel);
    QFETCH(double, mult);
    QFETCH(int, dec);
    QFETCH(QByteArray, meter);
    QFETCH(int, left);
    QFETCH(QByteArray, enableBox);
    QFETCH(int, chartChannel);
    QFETCH(QByteArray, chartTitle);

    const TChannelInfo &info = Channels[channel];
    QCOMPARE(int(info.Channel), channel);
    QCOMPARE(info.Tag, tag);
    QCOMPARE(info.StatusPanel, statusPanel);

    // the channel's index is its group's index in the record
    TConfigData record;
    record.SetV(-1, 11, 1.5, 0);
    record.SetA(-2, 12, 2.5, 1);
    record.SetR(-3, 13, 3.5, 2);
    record.SetC(-4, 14, 4.5, 3);
    const TChannelConfig group = record.Channel(channel);
    QCOMPARE(group.Min, -1 - channel);
    QCOMPARE(group.Max, 11 + channel);
    QCOMPARE(group.Mult, mult);
    QCOMPARE(group.Dec, dec);

    const TChannelWidgets &w = ChannelWidgets[channel];
    QCOMPARE(int(w.Channel), channel);
    QCOMPARE(QByteArray(w.MeterName), meter);
    QCOMPARE(w.Left, left);
    QCOMPARE(QByteArray(w.EnableBoxName), enableBox);
    QCOMPARE(w.ChartChannel, chartChannel);
    QCOMPARE(QByteArray(w.ChartTitle), chartTitle);
}

QTEST_APPLESS_MAIN(TestChannel)
#include "tst_channel.moc"
