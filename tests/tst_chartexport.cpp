// The strip chart's points as CSV: rows per distinct time in time order, breaks left out, and
// a round trip that reads the file back to the points; the chart's local-time mapping.
#include "chart/PlotTime.h"
#include "recording/ChartExport.h"
#include "CsvReader.h"

#include <QDateTime>
#include <QPointF>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

using ChartPoints = QList<QList<QPointF>>;   // per channel, (days, value)

// The round trip rebuilds chart days from exported wall-clock milliseconds by adding this value,
// so it must agree with how daysOf counts days from ChartEpoch.
constexpr double kUnixEpochDays = 25569;   // 1970-01-01 on the chart's scale
// The offset is 19800 seconds, which every expected row shows as "+05:30".
constexpr int kOffset = 5 * 3600 + 1800;   // the made-up zone of these tests
const double NaN = std::nan("");

// Chart days as local time in a fixed zone.
TWallTime fixedZone(double days)
{
    // The chart's days are read as local wall-clock time: the days past the epoch become
    // milliseconds, and then the offset is taken off to get the instant. For example, 19:02:03
    // local becomes 13:32:03 UTC, paired with the 19800-second offset.
    const qint64 localMs = std::llround((days - kUnixEpochDays) * kMsecsPerDay);
    return TWallTime{localMs - qint64(kOffset) * 1000, kOffset};
}

// Chart days of a wall-clock date and time.
double daysOf(int y, int mo, int d, int h, int mi, int s, int ms)
{
    // Whole days from the chart's epoch plus the fraction of the day gone by; 12:00 adds 0.5.
    return double(ChartEpoch().daysTo(QDate(y, mo, d))) + double(QTime(h, mi, s, ms).msecsSinceStartOfDay()) / kMsecsPerDay;
}

QByteArray exportOf(const ChartPoints &chart)
{
    // QList::value returns an empty list for channels the chart lacks, so an empty ChartPoints
    // still gives kChannelCount empty vectors.
    std::vector<TChartPoint> points[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (const QPointF &p : chart.value(ch))
            points[ch].push_back({p.x(), p.y()});
    }
    // fixedZone is passed in place of the machine's zone, so the output does not depend on the TZ
    // set in initTestCase.
    return ExportChartCsv(points, fixedZone);
}

} // namespace

class TestChartExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rows_data();
    void rows();
    void roundTrip();

private:
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

void TestChartExport::initTestCase()
{
    // a zone with summer time, whatever the machine's
    m_hadTz = qEnvironmentVariableIsSet("TZ");
    m_oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library reread TZ after the change; cleanupTestCase calls it again after
    // restoring.
    tzset();
}

void TestChartExport::cleanupTestCase()
{
    if (m_hadTz)
        qputenv("TZ", m_oldTz);
    else
        qunsetenv("TZ");
    tzset();
}

void TestChartExport::rows_data()
{
    QTest::addColumn<ChartPoints>("chart");
    QTest::addColumn<QByteArray>("expected");
    const double t0 = daysOf(2026, 12, 11, 19, 2, 3, 0);
    // One millisecond in chart days, the smallest step the exported times can show.
    const double ms = 1 / kMsecsPerDay;

    QTest::newRow("no points") << ChartPoints{} << QByteArray("time,V,A,RPM,C\n");
    // A point whose value is NaN is a break, so a chart of breaks alone exports only the header.
    QTest::newRow("only breaks") << ChartPoints{{{t0, NaN}}, {}, {{t0 + ms, NaN}}, {}}
                                 << QByteArray("time,V,A,RPM,C\n");
    // Points from different channels that share a time share one row, and a channel with no point
    // at that time leaves its cell empty.
    QTest::newRow("shared and own times")
        << ChartPoints{{{t0, 12.3}, {t0 + 2 * ms, 12.4}}, {{t0, 4.56}}, {{t0 + ms, 1800}}, {{t0 + 2 * ms, -2.5}}}
        << QByteArray("time,V,A,RPM,C\n"
                      "2026-12-11T19:02:03.000+05:30,12.3,4.56,,\n"
                      "2026-12-11T19:02:03.001+05:30,,,1800,\n"
                      "2026-12-11T19:02:03.002+05:30,12.4,,,-2.5\n");
    QTest::newRow("break between points")
        << ChartPoints{{{t0, 1}, {t0 + ms, NaN}, {t0 + 2 * ms, 3}}}
        << QByteArray("time,V,A,RPM,C\n"
                      "2026-12-11T19:02:03.000+05:30,1,,,\n"
                      "2026-12-11T19:02:03.002+05:30,3,,,\n");
    // Rows come out sorted by time whatever the input order, and values are written with enough
    // digits to round-trip exactly.
    QTest::newRow("points out of order")
        << ChartPoints{{{t0 + 2 * ms, 3}, {t0, 1}}, {}, {}, {{t0 + ms, 0.30000000000000004}}}
        << QByteArray("time,V,A,RPM,C\n"
                      "2026-12-11T19:02:03.000+05:30,1,,,\n"
                      "2026-12-11T19:02:03.001+05:30,,,,0.30000000000000004\n"
                      "2026-12-11T19:02:03.002+05:30,3,,,\n");
    // Repeats of one time within a channel take one extra row each: the first row holds each
    // channel's first value at that time, the second its second, and so on.
    QTest::newRow("two points of one channel at one time")
        << ChartPoints{{{t0, 1}, {t0, 2}}, {{t0, 7}}, {}, {{t0, 8}, {t0, 9}, {t0, 10}}}
        << QByteArray("time,V,A,RPM,C\n"
                      "2026-12-11T19:02:03.000+05:30,1,7,,8\n"
                      "2026-12-11T19:02:03.000+05:30,2,,,9\n"
                      "2026-12-11T19:02:03.000+05:30,,,,10\n");
    // Points whose time is NaN or infinite are dropped without any error.
    QTest::newRow("time not finite") << ChartPoints{{{NaN, 1}, {INFINITY, 2}, {t0, 3}}}
                                     << QByteArray("time,V,A,RPM,C\n"
                                                   "2026-12-11T19:02:03.000+05:30,3,,,\n");
    QTest::newRow("across midnight")
        << ChartPoints{{{daysOf(2026, 12, 31, 23, 59, 59, 999), 1}, {daysOf(2027, 1, 1, 0, 0, 0, 0), 2}}}
        << QByteArray("time,V,A,RPM,C\n"
                      "2026-12-31T23:59:59.999+05:30,1,,,\n"
                      "2027-01-01T00:00:00.000+05:30,2,,,\n");
}

void TestChartExport::rows()
{
    QFETCH(ChartPoints, chart);
    QFETCH(QByteArray, expected);
    QCOMPARE(exportOf(chart), expected);
}

void TestChartExport::roundTrip()
{
    // an hour of a recording with a sample every 250 ms: channels share some times and not
    // others, and each has breaks
    const double t0 = daysOf(2026, 3, 29, 1, 30, 0, 0);
    ChartPoints chart(kChannelCount);
    // 14400 samples at 250 ms each make one hour; the moduli give V breaks every 97th sample, A
    // every 2nd sample, RPM every 3rd sample 1 ms later with breaks every 50th, and C every 7th.
    for (int i = 0; i < 14400; ++i) {
        const double t = t0 + i * 250 / kMsecsPerDay;
        chart[0] << QPointF(t, i % 97 == 0 ? NaN : 12 + i * 0.001);
        if (i % 2 == 0)
            chart[1] << QPointF(t, (i % 500) * 0.01);
        if (i % 3 == 0)
            chart[2] << QPointF(t + 1 / kMsecsPerDay, i % 50 == 0 ? NaN : 1000.0 + i);
        if (i % 7 == 0)
            chart[3] << QPointF(t, -20 + (i % 1400) * 0.1);
    }
    const QByteArray text = exportOf(chart);

    bool ok = false;
    const QList<CsvRow> rows = ReadCsv(text, &ok);
    QVERIFY(ok);
    // The first row must be the header, and ReadCsv must have parsed the whole text.
    QCOMPARE(rows.first(), CsvRow({"time", "V", "A", "RPM", "C"}));
    ChartPoints back(kChannelCount);
    qint64 lastMs = std::numeric_limits<qint64>::min();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const CsvRow &row = rows[r];
        QCOMPARE(row.size(), 1 + kChannelCount);
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(row[0]), Qt::ISODateWithMs);
        QVERIFY2(time.isValid(), row[0].constData());
        QCOMPARE(time.offsetFromUtc(), kOffset);
        // Adding the offset back undoes fixedZone and gives local milliseconds, the scale the
        // chart points are written on.
        const qint64 localMs = time.toMSecsSinceEpoch() + qint64(kOffset) * 1000;
        // Strictly rising times hold here because no channel repeats a time within itself.
        QVERIFY(localMs > lastMs);   // one row per time, in time order
        lastMs = localMs;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (row[1 + ch].isEmpty())
                continue;
            bool number = false;
            const double v = QLocale::c().toDouble(QString::fromLatin1(row[1 + ch]), &number);
            QVERIFY(number);
            // Each non-empty cell is turned back into a point at the row's time, so a channel's
            // points come back in time order.
            back[ch] << QPointF(kUnixEpochDays + localMs / kMsecsPerDay, v);
        }
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QList<QPointF> expected;
        // Breaks are never exported, so the expected points are the chart's points with NaN values
        // left out.
        for (const QPointF &p : chart[ch]) {
            if (!std::isnan(p.y()))
                expected << p;
        }
        QCOMPARE(back[ch].size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Times are compared to the millisecond, the resolution of the exported text.
            QCOMPARE(std::llround(back[ch][i].x() * kMsecsPerDay), std::llround(expected[i].x() * kMsecsPerDay));
            QCOMPARE(back[ch][i].y(), expected[i].y());   // every digit
        }
    }
}

QTEST_GUILESS_MAIN(TestChartExport)
#include "tst_chartexport.moc"
