// The safety check fed readings one by one: trips above and below, hold times (not before,
// exactly at), readings back inside, channels apart, and the latch until acknowledged.
#include "limits/LimitChecker.h"

#include "acquisition/Channel.h"

#include <QtTest>

#include <limits>

namespace {

// Looks up a channel index by comparing with each entry's Name in table order; -1 when none
// matches.
int channelNamed(const QString &name)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (name == QLatin1String(Channels[ch].Name))
            return ch;
    }
    return -1;
}

// "C max 90 hold 500; V min 11 hold 0", as SafetyLimitsSummary writes them.
TSafetyLimits limitsOf(const QString &text)
{
    // Starts from default limits, so a channel the text does not name has none.
    TSafetyLimits limits;
    // "; " separates channels; SkipEmptyParts makes an empty string give no limits at all.
    for (const QString &part : text.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const QStringList words = part.split(u' ');
        TChannelLimit &l = limits.Channels[channelNamed(words[0])];
        // After the name, words go in key-value pairs: "RPM min 100 max 1000 hold 500" sets three
        // fields. The i + 1 bound skips a key left without a value, and unknown keys are passed
        // over.
        for (int i = 1; i + 1 < words.size(); i += 2) {
            // Only the fields named are set; a field not given keeps its default, so a channel
            // given only a min keeps no upper bound.
            if (words[i] == "min")
                l.Min = words[i + 1].toDouble();
            else if (words[i] == "max")
                l.Max = words[i + 1].toDouble();
            else if (words[i] == "hold")
                l.HoldMs = words[i + 1].toInt();
        }
    }
    return limits;
}

// Feeds "500 C 91.5" readings; returns "@500 C 91.5 above max 90" for each trip.
QStringList feed(TLimitChecker &checker, const QStringList &readings)
{
    // Each reading is "ms channel value": "500 C 91.5" is channel C at 500 ms with value 91.5.
    QStringList trips;
    for (const QString &reading : readings) {
        const QStringList words = reading.split(u' ');
        const QString value = words[2];
        // The words "nan" and "inf" are turned into a real quiet NaN and infinity, so the rows can
        // feed them by name.
        const double v = value == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                         : value == "inf" ? std::numeric_limits<double>::infinity()
                                          : value.toDouble();
        // Check returns a trip only for the reading that trips; for every other reading the
        // optional is empty.
        const std::optional<TLimitTrip> trip = checker.Check(TChannel(channelNamed(words[1])), v, words[0].toLongLong());
        if (trip)
            trips << QStringLiteral("@%1 %2").arg(trip->Time).arg(trip->Text);
    }
    return trips;
}

} // namespace

class TestLimitChecker : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void tripCarriesItsFigures();
    void latchedUntilAcknowledged();
    void newLimitsRestartTimers();
};

// The rows expect a channel to trip once it has been beyond a limit for at least its hold time,
// counted from its first reading beyond: with hold 500 and the first beyond at 0, 499 does not
// trip and 500 does. Nothing between readings is needed, so 100 then 1700 trips at 1700.
void TestLimitChecker::readings_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QStringList>("readings");   // "ms channel value"
    QTest::addColumn<QStringList>("trips");

    using L = QStringList;
    QTest::newRow("above max, at the hold time") << "C max 90 hold 500" << L{"0 C 91", "499 C 92", "500 C 91.5"}
                                                 << L{"@500 C 91.5 above max 90"};
    QTest::newRow("not before the hold time") << "C max 90 hold 500" << L{"0 C 91", "250 C 95", "499 C 99"} << L{};
    QTest::newRow("a reading after the hold time") << "C max 90 hold 500" << L{"100 C 91", "1700 C 91"}
                                                   << L{"@1700 C 91 above max 90"};
    // A value equal to a limit is inside; only strictly above max or strictly below min counts.
    QTest::newRow("at max is inside") << "C max 90 hold 0" << L{"0 C 90", "1000 C 90"} << L{};
    // the text is for people: a reading scaled by 0.1 shows as it was read, the limit as it was set
    QTest::newRow("reading in six digits") << "C max 40.25 hold 0" << L{"0 C 47.900000000000006"}
                                           << L{"@0 C 47.9 above max 40.25"};
    QTest::newRow("below min") << "V min 11 hold 500" << L{"0 V 10.9", "500 V 10"} << L{"@500 V 10 below min 11"};
    QTest::newRow("at min is inside") << "V min 11 hold 0" << L{"0 V 11"} << L{};
    QTest::newRow("hold 0 trips at once") << "A max 25 hold 0" << L{"0 A 24", "7 A 25.5"} << L{"@7 A 25.5 above max 25"};
    // Beyond at 0, inside at 300 clears the timer, beyond at 400 restarts it, so 899 is 499 ms in
    // and 900 is the first at 500.
    QTest::newRow("back inside starts over") << "C max 90 hold 500" << L{"0 C 91", "300 C 89", "400 C 91", "899 C 91", "900 C 91"}
                                             << L{"@900 C 91 above max 90"};
    // Going from above max to below min at 300 restarts the timer there, so 800 is where 500 ms
    // have passed.
    QTest::newRow("the other limit starts over") << "RPM min 100 max 1000 hold 500"
                                                 << L{"0 RPM 1100", "300 RPM 50", "799 RPM 50", "800 RPM 40"}
                                                 << L{"@800 RPM 40 below min 100"};
    // A's readings do not touch C's timer, and A itself is beyond only once, at 300, so it never
    // reaches its hold time.
    QTest::newRow("channels apart") << "C max 90 hold 500; A max 25 hold 500"
                                    << L{"0 C 91", "200 A 5", "300 A 26", "500 C 91"} << L{"@500 C 91 above max 90"};
    QTest::newRow("each channel its hold time") << "C max 90 hold 1000; A max 25 hold 100"
                                                << L{"0 C 91", "0 A 26", "100 A 26"} << L{"@100 A 26 above max 25"};
    QTest::newRow("a channel without limits never trips") << "C max 90 hold 0" << L{"0 RPM 1e9", "0 V -1e9", "0 A 1e9"} << L{};
    QTest::newRow("only min: no upper bound") << "A min 1 hold 0" << L{"0 A 1e300"} << L{};
    // A NaN reading neither trips nor resets the timer, so C still trips at 500, counting from 0.
    QTest::newRow("no number passed over") << "C max 90 hold 500" << L{"0 C 91", "200 C nan", "500 C 91"}
                                           << L{"@500 C 91 above max 90"};
    QTest::newRow("infinity is beyond") << "C max 90 hold 0" << L{"0 C inf"} << L{"@0 C inf above max 90"};
    QTest::newRow("negative limits") << "C min -20.5 max -1 hold 0" << L{"0 C -10", "5 C -21"} << L{"@5 C -21 below min -20.5"};
    // After the first trip the checker is latched, so later readings beyond a limit on any channel
    // report nothing.
    QTest::newRow("only the first trip reported") << "C max 90 hold 0; A max 25 hold 0" << L{"0 C 91", "1 A 30", "2 C 95"}
                                                  << L{"@0 C 91 above max 90"};
}

void TestLimitChecker::readings()
{
    QFETCH(QString, limits);
    QFETCH(QStringList, readings);
    QFETCH(QStringList, trips);
    TLimitChecker checker(limitsOf(limits));
    QCOMPARE(feed(checker, readings), trips);
    // Nothing acknowledges in these rows, so IsTripped stays true after any trip.
    QCOMPARE(checker.IsTripped(), !trips.isEmpty());
}

// With hold 0 the first reading below 11 trips at once, and the trip keeps channel, value, side,
// limit and time; Trip() then returns that same latched trip.
void TestLimitChecker::tripCarriesItsFigures()
{
    TLimitChecker checker(limitsOf("V min 11 max 16 hold 0"));
    const std::optional<TLimitTrip> trip = checker.Check(chV, 10.25, 1234);
    QVERIFY(trip);
    QCOMPARE(trip->Channel, chV);
    QCOMPARE(trip->Value, 10.25);
    QCOMPARE(trip->Side, TLimitSide::Below);
    QCOMPARE(trip->Limit, 11.0);
    QCOMPARE(trip->Time, qint64(1234));
    QCOMPARE(trip->Text, QString("V 10.25 below min 11"));
    QVERIFY(checker.Trip());
    QCOMPARE(checker.Trip()->Text, trip->Text);
}

// While latched nothing is reported, not even C at 2000, 1200 ms after its reading at 800.
void TestLimitChecker::latchedUntilAcknowledged()
{
    TLimitChecker checker(limitsOf("C max 90 hold 500; A max 25 hold 0"));
    QCOMPARE(feed(checker, {"0 C 91", "500 C 91"}), QStringList{"@500 C 91 above max 90"});
    // tripped: back inside does not clear it, and nothing else trips
    QCOMPARE(feed(checker, {"600 C 20", "700 A 99", "800 C 99", "2000 C 99"}), QStringList());
    QVERIFY(checker.IsTripped());
    QCOMPARE(checker.Trip()->Text, QString("C 91 above max 90"));

    checker.Acknowledge();
    QVERIFY(!checker.IsTripped());
    QVERIFY(!checker.Trip());
    // still beyond after the acknowledgement: trips again once its hold time has passed again
    QCOMPARE(feed(checker, {"2100 C 99", "2599 C 99"}), QStringList());
    QCOMPARE(feed(checker, {"2600 C 99"}), QStringList{"@2600 C 99 above max 90"});
    checker.Acknowledge();
    // A has hold 0, so after the second acknowledgement one reading beyond trips at once.
    QCOMPARE(feed(checker, {"2700 A 26"}), QStringList{"@2700 A 26 above max 25"});
}

// SetLimits restarts every hold timer, even with the same limits: C, beyond since 0, does not trip
// at 500 because timing starts again at that reading and reaches 500 ms at 1000.
void TestLimitChecker::newLimitsRestartTimers()
{
    TLimitChecker checker(limitsOf("C max 90 hold 500"));
    QCOMPARE(feed(checker, {"0 C 91"}), QStringList());
    checker.SetLimits(limitsOf("C max 90 hold 500"));
    QCOMPARE(feed(checker, {"500 C 91", "999 C 91"}), QStringList());
    QCOMPARE(feed(checker, {"1000 C 91"}), QStringList{"@1000 C 91 above max 90"});
    // a trip stays through new limits, even limits under which nothing is beyond
    checker.SetLimits(limitsOf("C max 200 hold 500"));
    QVERIFY(checker.IsTripped());
    // Limits() shows the new limits at once while the old trip stays latched.
    QCOMPARE(checker.Limits().Channels[chC].Max, std::optional<double>(200));
}

// No QApplication is made: the checker runs without any widget or event loop.
QTEST_APPLESS_MAIN(TestLimitChecker)
#include "tst_limitchecker.moc"
