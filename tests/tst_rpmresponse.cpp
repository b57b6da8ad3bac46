// The rpm response of a hold worked out from a few hand-made readings with exact answers:
// interpolated crossings, the level before the hold as the first point, the settling band,
// overshoot, and what is left out when the change is unknown or zero.
#include "programs/RpmResponse.h"

#include <QtTest>

#include <cmath>

namespace {
constexpr double kMissing = -1.0;   // in the table: the figure is not given

double figure(const std::optional<double> &v)
{
    return v ? *v : kMissing;
}
} // namespace

class TestRpmResponse : public QObject
{
    Q_OBJECT

private slots:
    void response_data();
    void response();
};

void TestRpmResponse::response_data()
{
    QTest::addColumn<QList<qint64>>("times");   // ms; the hold starts at 0
    QTest::addColumn<QList<double>>("rpm");
    QTest::addColumn<double>("before");         // kMissing: no reading before the hold
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("rise");
    QTest::addColumn<double>("settling");
    QTest::addColumn<double>("overshoot");

    using T = QList<qint64>;
    using R = QList<double>;
    // 10 % (10 rpm) crossed between 100 and 200 ms at 150, 90 % between 300 and 400 ms at 350
    QTest::newRow("crossings interpolated") << T{100, 200, 300, 400, 500, 600} << R{5, 15, 85, 95, 100, 101}
                                            << 0.0 << 100.0 << 0.2 << 0.4 << 1.0;
    QTest::newRow("falling change mirrored") << T{100, 200, 300, 400, 500, 600} << R{95, 85, 15, 5, 0, -1}
                                             << 100.0 << 0.0 << 0.2 << 0.6 << 1.0;
    // the rpm counts as the level before at the hold's start: 10 % at 10 ms, 90 % at 90 ms
    QTest::newRow("first reading already there") << T{100, 200} << R{100, 100} << 0.0 << 100.0 << 0.08 << 0.0 << 0.0;
    // 10 % at 20 ms, 90 % halfway from 50 to 130 rpm at 150 ms
    QTest::newRow("overshoot beyond the mean") << T{100, 200, 300, 400} << R{50, 130, 95, 100} << 0.0 << 100.0
                                               << 0.13 << 0.3 << 30.0;
    QTest::newRow("undershoot is no overshoot") << T{100, 200, 300} << R{100, 90, 100} << 0.0 << 100.0 << 0.08 << 0.2 << 0.0;
    QTest::newRow("never reaches 90 %") << T{100, 200, 300} << R{50, 80, 80} << 0.0 << 100.0 << kMissing << 0.3 << 0.0;
    QTest::newRow("settling band is 2 % of the mean") << T{100, 200, 300} << R{1000, 1020, 980} << 0.0 << 1000.0
                                                      << 0.08 << 0.0 << 2.0;
    QTest::newRow("just outside the band") << T{100, 200, 300} << R{1000, 1020.5, 1000} << 0.0 << 1000.0
                                           << 0.08 << 0.2 << 2.05;
    QTest::newRow("no level before: settling only") << T{100, 200} << R{50, 100} << kMissing << 100.0
                                                    << kMissing << 0.1 << kMissing;
    QTest::newRow("no change: settling only") << T{100, 200} << R{90, 100} << 100.0 << 100.0 << kMissing << 0.1 << kMissing;
    QTest::newRow("no readings") << T{} << R{} << 0.0 << 100.0 << kMissing << 0.0 << 0.0;
}

void TestRpmResponse::response()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<double>, rpm);
    QFETCH(double, before);
    QFETCH(double, mean);
    QFETCH(double, rise);
    QFETCH(double, settling);
    QFETCH(double, overshoot);

    QVector<TRpmPoint> readings;
    for (int i = 0; i < times.size(); ++i)
        readings.append({times[i], rpm[i]});
    const std::optional<double> levelBefore = before == kMissing ? std::nullopt : std::optional<double>(before);
    const TRpmResponse r = RpmResponse(readings, 0, levelBefore, mean);
    QCOMPARE(figure(r.RiseSeconds), rise);
    QCOMPARE(figure(r.SettlingSeconds), settling);
    QCOMPARE(figure(r.OvershootPercent), overshoot);
}

QTEST_APPLESS_MAIN(TestRpmResponse)
#include "tst_rpmresponse.moc"
