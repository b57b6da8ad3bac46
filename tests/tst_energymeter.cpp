// Energy, charge and the power of the last second against sums worked out by hand: streams of
// lines (constant, ramps, a channel missing from some lines, device gaps, Clear Data between).
#include "acquisition/EnergyMeter.h"
#include "acquisition/EnergyText.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// "0 V12 A2; 1000 A3; break; clear; 2000 R600": a line at 0 ms with V 12 and A 2, one at 1000 ms
// with A 3 alone, the device's gap, Clear Data, a line with an rpm reading only. "Anan" is a
// reading that is no number.
void feed(TEnergyMeter &meter, const QString &script)
{
    for (const QString &item : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
        if (words.first() == QLatin1String("break")) {
            meter.Break();
            continue;
        }
        if (words.first() == QLatin1String("clear")) {
            meter.Clear();
            continue;
        }
        TLineReadings line;
        for (const QString &word : words.mid(1)) {
            const int ch = QStringLiteral("VARC").indexOf(word.at(0));
            QVERIFY2(ch >= 0, qPrintable(word));
            line.Present[ch] = true;
            line.Value[ch] = word.mid(1) == QLatin1String("nan") ? kNone : word.mid(1).toDouble();
        }
        meter.AddLine(words.first().toLongLong(), line);
    }
}

bool same(const std::optional<double> &got, double want)
{
    if (std::isnan(want))
        return !got;
    return got && std::abs(*got - want) <= 1e-12 * std::max(1.0, std::abs(want));
}

QByteArray shown(const std::optional<double> &v)
{
    return v ? QByteArray::number(*v, 'g', 17) : QByteArray("none");
}

} // namespace

class TestEnergyMeter : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void texts_data();
    void texts();
};

// J = W s; Wh = J / 3600; mAh = A s / 3.6.
void TestEnergyMeter::streams_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("wh");
    QTest::addColumn<double>("mah");
    QTest::addColumn<double>("watts");

    // 24 W for 3 s: 72 J; 2 A for 3 s: 6 A s
    QTest::newRow("constant") << "0 V12 A2; 1000 V12 A2; 2000 V12 A2; 3000 V12 A2" << 72.0 / 3600 << 6 / 3.6 << 24.0;
    // an hour of 24 W and 2 A between two lines; the last second is cut out of that one trapezoid
    QTest::newRow("constant, an hour") << "0 V12 A2; 3600000 V12 A2" << 24.0 << 2000.0 << 24.0;
    // A = t (s) at 10 V: charge 4 x 4 / 2 = 8 A s, energy 80 J; last second (3000, 30 W) to (4000, 40 W): 35 W
    QTest::newRow("current ramp") << "0 V10 A0; 1000 V10 A1; 2000 V10 A2; 3000 V10 A3; 4000 V10 A4" << 80.0 / 3600
                                  << 8 / 3.6 << 35.0;
    // one trapezoid 0 W to 30 W over 3 s: 45 J, 4.5 A s; the window starts at 2000 ms, where the
    // line between the ends stands at 20 W: (20 + 30) / 2
    QTest::newRow("ramp cut by the window") << "0 V10 A0; 3000 V10 A3" << 45.0 / 3600 << 4.5 / 3.6 << 25.0;
    // both ramp: 10 V 1 A (10 W) to 20 V 2 A (40 W) over 2 s: the trapezoid of the products, 50 J,
    // not of the means (15 x 1.5 x 2 = 45 J); charge 1.5 x 2 = 3 A s; the last second from 25 W
    // (halfway along the trapezoid's line) to 40 W
    QTest::newRow("both ramp") << "0 V10 A1; 2000 V20 A2" << 50.0 / 3600 << 3 / 3.6 << (25.0 + 40) / 2;
    // 1 s before the gap and 1 s after it: 24 J each, nothing over the 4 s away
    QTest::newRow("gap") << "0 V12 A2; 1000 V12 A2; break; 5000 V12 A2; 6000 V12 A2" << 48.0 / 3600 << 4 / 3.6 << 24.0;
    // 10 W for 1 s, then the gap; after it a single point of 30 W is the last second's power (across
    // the gap it would be (10 x 800 + 20 x 200) / 1000 = 12 W)
    QTest::newRow("gap, one point after") << "0 V10 A1; 1000 V10 A1; break; 1200 V10 A3" << 10.0 / 3600 << 1 / 3.6
                                          << 30.0;
    // a gap before anything was integrated, and two in a row: nothing lost, nothing joined
    QTest::newRow("gaps around") << "break; 0 V12 A2; 1000 V12 A2; break; break; 3000 V12 A2" << 24.0 / 3600
                                 << 2 / 3.6 << 24.0;
    // A missing from the middle line: charge spans from the A before it, (2 + 4) / 2 x 2 = 6 A s
    // (5 A s if the middle line held 2 A); power points 24 W (held A), 24 W, 48 W: 24 + 36 = 60 J;
    // last second 24 W to 48 W: 36 W
    QTest::newRow("A missing from a line") << "0 V12 A2; 1000 V12; 2000 V12 A4" << 60.0 / 3600 << 6 / 3.6 << 36.0;
    // V missing: the middle line's power is the held 12 V x 3 A = 36 W; 30 + 33 = 63 J;
    // charge 2.5 + 3 = 5.5 A s; last second 36 W to 30 W: 33 W
    QTest::newRow("V missing from a line") << "0 V12 A2; 1000 A3; 2000 V10 A3" << 63.0 / 3600 << 5.5 / 3.6 << 33.0;
    // one reading a line, as single packets come: power from the first A on (both seen), 24 W
    // at 500, 1000, 1500: 24 J; charge from the A lines at 500 and 1500: 2 A s
    QTest::newRow("one channel a line") << "0 V12; 500 A2; 1000 V12; 1500 A2" << 24.0 / 3600 << 2 / 3.6 << 24.0;
    // lines without V or A are no points; the last second (600 .. 1600 ms) then has none
    QTest::newRow("no power in the last second") << "0 V12 A2; 500 V12 A2; 1000 R600; 1600 C30" << 12.0 / 3600
                                                  << 1 / 3.6 << kNone;
    // a reading that is no number is no reading: (2 + 2) x 2 / 2
    QTest::newRow("not a number") << "0 V12 A2; 1000 V12 Anan; 2000 V12 A2" << 48.0 / 3600 << 4 / 3.6 << 24.0;
    // Clear Data forgets the held V too: the A-only line after it is a charge point alone;
    // then 10 W for 1 s, and 1 A for 2 s
    QTest::newRow("clear in the middle") << "0 V12 A2; 1000 V12 A2; clear; 2000 A1; 3000 V10 A1; 4000 V10 A1"
                                         << 10.0 / 3600 << 2 / 3.6 << 10.0;
    // regeneration: a negative current counts back
    QTest::newRow("negative current") << "0 V12 A-2; 1000 V12 A-2" << -24.0 / 3600 << -2 / 3.6 << -24.0;
    // one line: a point, nothing integrated yet
    QTest::newRow("one line") << "0 V12 A2" << 0.0 << 0.0 << 24.0;
    QTest::newRow("no V, no A") << "0 R600 C30; 1000 R610" << kNone << kNone << kNone;
    QTest::newRow("A only") << "0 A2; 1000 A2" << kNone << 2 / 3.6 << kNone;
    QTest::newRow("V only") << "0 V12; 1000 V12" << kNone << kNone << kNone;
    // the clock never goes back: a line stamped earlier counts at the latest time (0 s wide)
    QTest::newRow("time going back") << "0 V12 A2; 1000 V12 A2; 500 V12 A2; 2000 V12 A2" << 48.0 / 3600 << 4 / 3.6
                                     << 24.0;
}

void TestEnergyMeter::streams()
{
    QFETCH(QString, script);
    QFETCH(double, wh);
    QFETCH(double, mah);
    QFETCH(double, watts);
    TEnergyMeter meter;
    feed(meter, script);
    QVERIFY2(same(meter.EnergyWh(), wh), "Wh " + shown(meter.EnergyWh()));
    QVERIFY2(same(meter.ChargeMah(), mah), "mAh " + shown(meter.ChargeMah()));
    QVERIFY2(same(meter.PowerW(), watts), "W " + shown(meter.PowerW()));
}

// What the window and the status lines show: fixed decimals, "-" for a figure not there.
void TestEnergyMeter::texts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing yet") << "" << "- W, - Wh, - mAh";
    QTest::newRow("constant") << "0 V12 A2; 1000 V12 A2; 2000 V12 A2; 3000 V12 A2" << "24.0 W, 0.020 Wh, 1.7 mAh";
    QTest::newRow("an hour") << "0 V12.5 A2.25; 3600000 V12.5 A2.25" << "28.1 W, 28.125 Wh, 2250.0 mAh";
    QTest::newRow("A only") << "0 A2; 1000 A2" << "- W, - Wh, 0.6 mAh";
    QTest::newRow("power gone quiet") << "0 V12 A2; 500 V12 A2; 1600 C30" << "- W, 0.003 Wh, 0.3 mAh";
}

void TestEnergyMeter::texts()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    TEnergyMeter meter;
    feed(meter, script);
    QCOMPARE(EnergyText(meter), text);
}

QTEST_GUILESS_MAIN(TestEnergyMeter)
#include "tst_energymeter.moc"
