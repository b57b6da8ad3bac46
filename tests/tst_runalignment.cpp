// Runs compared in one review: placed by their starts or by step 1 of their programs, and nudged;
// real recordings of one program started at different times and after different waits line up.
#include "Fixtures.h"
#include "RecordingScript.h"
#include "ReviewFixture.h"

#include "review/RunAlignment.h"

#include <QtTest>

#include <cmath>

namespace {
constexpr double kDay = 86400.0;
} // namespace

class TestRunAlignment : public QObject
{
    Q_OBJECT

private slots:
    void placements_data();
    void placements();
    void byStep1OfRealRecordings();
};

void TestRunAlignment::placements_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<double>("step1Second");   // NaN: the second run has no step 1
    QTest::addColumn<double>("nudge");         // seconds, the second run
    QTest::addColumn<double>("offsetSeconds"); // of the second run, from the first's origin
    QTest::addColumn<bool>("byStart");

    // the first run: origin at 1000 s (chart seconds), first row at 1 s, step 1 at 20 s;
    // the second: its first row at 3 s, step 1 at 50 s
    QTest::newRow("by start") << int(TAlignment::Start) << 50.0 << 0.0 << -2.0 << false;
    QTest::newRow("by step 1") << int(TAlignment::Step1) << 50.0 << 0.0 << -30.0 << false;
    QTest::newRow("by step 1, nudged") << int(TAlignment::Step1) << 50.0 << 1.5 << -28.5 << false;
    QTest::newRow("no step 1: by start") << int(TAlignment::Step1) << std::nan("") << 0.0 << -2.0 << true;
    QTest::newRow("by start, nudged back") << int(TAlignment::Start) << 50.0 << -4.0 << -6.0 << false;
}

void TestRunAlignment::placements()
{
    QFETCH(int, alignment);
    QFETCH(double, step1Second);
    QFETCH(double, nudge);
    QFETCH(double, offsetSeconds);
    QFETCH(bool, byStart);
    const TRunAnchor first{1000 / kDay, 1 / kDay, 20 / kDay};
    const TRunAnchor second{5000 / kDay, 3 / kDay, step1Second / kDay};
    const QVector<TRunPlacement> placed = PlaceRuns({first, second}, TAlignment(alignment), {0.0, nudge});
    QCOMPARE(placed.size(), 2);
    QCOMPARE(placed.at(0).Offset, first.OriginChartDays);
    QVERIFY2(std::abs((placed.at(1).Offset - first.OriginChartDays) * kDay - offsetSeconds) < 1e-6,
             qPrintable(QString::number((placed.at(1).Offset - first.OriginChartDays) * kDay)));
    QCOMPARE(placed.at(1).ByStart, byStart);
    QVERIFY(!placed.at(0).ByStart || byStart);
}

// Two runs of one program, an hour apart, the second after a longer wait before step 1: by
// step 1 their step markers and readings meet on the chart's time axis.
void TestRunAlignment::byStep1OfRealRecordings()
{
    WorkingFolder folder;
    const qint64 t0 = QDateTime(QDate(2026, 12, 12), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
    const int waits[] = {2000, 7500};
    for (int run = 0; run < 2; ++run) {
        RecordingScript s(t0 + run * 3600000, 3600);
        s.Open(QStringLiteral("run%1.csv").arg(run), BenchConfig());
        for (int i = 0; i < waits[run] / 500; ++i) {
            s.Advance(500);
            s.Line(12, 1, 300, 20);
        }
        s.Setpoint(20);
        s.Event(TRecordEvent::Step, "step 1: hold 20 30, set-point 20");
        for (int i = 0; i < 10; ++i) {
            s.Advance(1000);
            s.Line(12, 2, 600 + i + run * 50, 21);
        }
        s.Close();
    }
    const std::unique_ptr<LoadedRun> a = LoadRun(QStringLiteral("run0.csv"));
    const std::unique_ptr<LoadedRun> b = LoadRun(QStringLiteral("run1.csv"));
    const auto anchor = [](const TRunFacts &f) { return TRunAnchor{f.OriginChartDays(), f.FirstX, f.Step1X}; };
    const QVector<TRunPlacement> placed =
        PlaceRuns({anchor(a->Run->Facts()), anchor(b->Run->Facts())}, TAlignment::Step1, {});
    const double step1A = placed.at(0).Offset + a->Run->Facts().Step1X;
    const double step1B = placed.at(1).Offset + b->Run->Facts().Step1X;
    QVERIFY2(std::abs(step1A - step1B) * kDay < 1e-6, qPrintable(QString::number((step1A - step1B) * kDay)));
    // the first reading after step 1 of each at the same chart time
    const auto firstAfter = [](const LoadedRun &run, double x) {
        for (const TRunPoint &p : run.Traces.Points[chR]) {
            if (p.X > x)
                return p.X;
        }
        return std::nan("");
    };
    const double afterA = placed.at(0).Offset + firstAfter(*a, a->Run->Facts().Step1X);
    const double afterB = placed.at(1).Offset + firstAfter(*b, b->Run->Facts().Step1X);
    QVERIFY(std::abs(afterA - afterB) * kDay < 1e-6);
    // by start, they meet at their first rows instead: step 1 stands 5.5 s apart
    const QVector<TRunPlacement> byStart =
        PlaceRuns({anchor(a->Run->Facts()), anchor(b->Run->Facts())}, TAlignment::Start, {});
    const double apart = (byStart.at(1).Offset + b->Run->Facts().Step1X) - (byStart.at(0).Offset + a->Run->Facts().Step1X);
    QCOMPARE(qRound(apart * kDay * 1000), 5500);
}

QTEST_GUILESS_MAIN(TestRunAlignment)
#include "tst_runalignment.moc"
