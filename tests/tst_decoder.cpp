// Decoding of single lines in both framings: which readings a line carries, scaled, with their
// needle positions, and which status-bar panels show it.
#include "acquisition/Decoder.h"
#include "DecoderCases.h"

#include <QtTest>

#include <limits>

// The line cases come from the shared DecoderCases table, while the multiplier and needle-position
// cases are written out here.
class TestDecoder : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void multipliersReadAtEveryCall();
    void meterPosition_data();
    void meterPosition();
};

void TestDecoder::lines_data()
{
    QTest::addColumn<int>("singlePackets");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("tags");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("linePanel");
    QTest::addColumn<bool>("packet");
    for (const TDecoderCase &c : DecoderCases()) {
        QTest::newRow(c.name) << c.singlePackets << c.line << c.tags << c.values << c.positions << c.linePanel
                              << c.packet;
    }
}

void TestDecoder::lines()
{
    QFETCH(int, singlePackets);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, tags);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, positions);
    QFETCH(int, linePanel);
    QFETCH(bool, packet);

    // DecoderCaseConfig builds the record for the case's framing choice, so every case shares the
    // same multipliers.
    const TConfigData config = DecoderCaseConfig(singlePackets);
    TDecodedLine out;
    DecodeLine(line.constData(), config, out);
    QByteArray gotTags;
    QList<double> gotValues;
    QList<int> gotPositions;
    // Only the first ReadingCount entries count. Each reading adds its channel's tag, so the tags
    // join in reading order into one byte string.
    for (int i = 0; i < out.ReadingCount; ++i) {
        gotTags += Channels[out.Readings[i].Channel].Tag;
        gotValues += out.Readings[i].Value;
        gotPositions += out.Readings[i].MeterPosition;
    }
    QCOMPARE(gotTags, tags);
    QCOMPARE(gotValues, values);
    QCOMPARE(gotPositions, positions);
    QCOMPARE(out.LinePanel, linePanel);
    QCOMPARE(out.ShowsPacket, packet);
}

void TestDecoder::multipliersReadAtEveryCall()
{
    TConfigData config;
    config.SetSinglePackets(1);
    TDecodedLine out;
    // The raw field 00010 reads as 10, and the multiplier 2.0 scales it to 20.
    config.SetR(0, 0, 2.0, 0);
    DecodeLine("R00010", config, out);
    QCOMPARE(out.Readings[0].Value, 20.0);
    // The same record is changed between calls with no new decoder state, so the second decode
    // must pick up the new multiplier of -0.5 (-0.5 × 10 = -5).
    config.SetR(0, 0, -0.5, 0);
    DecodeLine("R00010", config, out);
    QCOMPARE(out.Readings[0].Value, -5.0);
    // With framing 0, the same text is taken as a multi-field line.
    config.SetSinglePackets(0);
    DecodeLine("R00010", config, out);
    QCOMPARE(out.Framing, TFraming::MultiField);
    // an all-zero record scales everything to 0, and 0 times infinity is no number: no reading,
    // while the other fields of the line still count
    TConfigData zero;
    DecodeLine("V9e999A00001", zero, out);
    QCOMPARE(out.ReadingCount, 1);
    QCOMPARE(out.Readings[0].Channel, chA);
    QCOMPARE(out.Readings[0].Value, 0.0);
    QCOMPARE(out.LinePanel, kLinePanel);
}

void TestDecoder::meterPosition_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    // MeterPositionOf truncates toward zero, clamps to the range of int, and maps NaN to 0.
    QTest::newRow("truncates down") << 37.9 << 37;
    QTest::newRow("truncates toward zero") << -1.5 << -1;
    QTest::newRow("largest int") << 2147483647.0 << 2147483647;
    QTest::newRow("beyond int") << 1e12 << 2147483647;
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int before the minus sign is applied.
    QTest::newRow("smallest int") << -2147483648.0 << int(-2147483647 - 1);
    QTest::newRow("below int") << -1e300 << int(-2147483647 - 1);
    QTest::newRow("infinity") << inf << 2147483647;
    QTest::newRow("-infinity") << -inf << int(-2147483647 - 1);
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestDecoder::meterPosition()
{
    QFETCH(double, value);
    QFETCH(int, position);
    QCOMPARE(MeterPositionOf(value), position);
}

// Unlike the other test files, this one runs without any application object.
QTEST_APPLESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
