// Chart storage: arrival order and breaks, memory per point, value ranges from the summaries, and
// that the line drawn from the summaries equals the line reduced from every point.
#include "chart/PlotLine.h"
#include "chart/PlotSeries.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Stands for a break in the expected data: a NaN value marks where one piece of the line ends, and
// a NaN pair marks the gap between drawn pieces.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// These are the series shapes that MakeSeries builds and that the data-driven tests choose
// between; Q_DECLARE_METATYPE below lets a Shape be a test column.
enum class Shape {
    Sine,          // smooth
    Random,        // noise
    Spike,         // flat 0 with one point of 100 in the middle
    Dip,           // flat 0 with one point of -100 in the middle
    Steps,         // a level held for 1000 points, then another
    Gaps,          // random walk with breaks, some of them one after the other's point
    BackInTime,    // times run forward, jump back 30000 and run forward again
    Extremes,      // noise with values of +-1e300 and infinities now and then
};

// count points at times 0, 1, 2, ... (but see BackInTime), shaped as asked.
PlotSeries MakeSeries(Shape shape, qsizetype count)
{
    PlotSeries series;
    // The seed is fixed, so each run builds the same noise, and the expected results of every row
    // stay the same from run to run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1, 1);
    // The running sum of the noise for Gaps, so each value lies within 1 of the one before.
    double walk = 0;
    for (qsizetype i = 0; i < count; ++i) {
        double x = double(i);
        double y = 0;
        switch (shape) {
        case Shape::Sine:
            y = std::sin(double(i) / 50.0);
            break;
        case Shape::Random:
            y = noise(random);
            break;
        case Shape::Spike:
            // With count 300000 the spike is at index 150007, which is also time 150007. The
            // valueRange row from 150000 to 150010 includes it and the row starting at 150008 just
            // misses it.
            y = i == count / 2 + 7 ? 100 : 0;
            break;
        case Shape::Dip:
            y = i == count / 2 + 7 ? -100 : 0;
            break;
        case Shape::Steps:
            // Integer division holds each level for 1000 indices and % 7 cycles the levels through
            // 0..6; for example, i = 2500 gives level 2.
            y = double((i / 1000) % 7);
            break;
        case Shape::Gaps:
            walk += noise(random);
            y = walk;
            break;
        case Shape::BackInTime:
            // With count 200000 the first half has times 0..99999 and the second half restarts at
            // 70000 and runs to 169999, so times 70000..99999 appear twice, and the valueRange
            // window 90000..95000 takes points from both halves.
            x = i < count / 2 ? double(i) : double(i) - 30000;
            y = noise(random);
            break;
        case Shape::Extremes:
            y = noise(random);
            // Odd indices get +1e300 and even ones -1e300. Where both conditions hold, the
            // infinity assigned below wins because it is assigned last.
            if (i % 997 == 3)
                y = i % 2 ? 1e300 : -1e300;
            if (i % 1499 == 5)
                y = i % 2 ? kInf : -kInf;
            break;
        }
        // Whether the point was kept is not checked here; every time is finite and these shapes
        // produce no NaN values, so each point is appended.
        series.Append(x, y);
        // breaks at block edges, inside blocks, and two points apart
        if (shape == Shape::Gaps && (i % 5003 == 17 || i % 5003 == 19 || i % 4096 == 4095))
            series.AppendBreak();
    }
    return series;
}

// The chart's layout: time from..to across width pixels starting at pixel 30, values -2 .. 2
// over 300 pixels, upwards.
LineView View(double from, double to, double widthPx)
{
    // The AxisPixels fields read as origin coordinate, pixel of that origin and pixels per unit.
    // For example, from 0 to 4e6 over 4 pixels gives 1e-6 pixels per time unit, about a million
    // points to each pixel column.
    LineView view;
    view.left = 30;
    view.right = 30 + widthPx;
    view.key = AxisPixels{from, 30, widthPx / (to - from)};
    // A value of -2 lands on pixel 330 and 2 lands on 330 - 300 = 30, so larger values are drawn
    // higher up.
    view.value = AxisPixels{-2, 330, -300.0 / 4};
    return view;
}

// Exact equality, NaN equal to NaN; the index of the first difference, or -1.
qsizetype FirstDifference(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    // memcmp compares bit patterns, so 0.0 and -0.0 count as different. isnan makes any two NaNs
    // equal, whatever their payload.
    const auto same = [](double u, double v) {
        return (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
    };
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (!same(a[i].x(), b[i].x()) || !same(a[i].y(), b[i].y()))
            return i;
    }
    // When one line is a prefix of the other, the first index past the shorter one is reported.
    // This index is out of range for the shorter line, so Describe prints "(end)" for it.
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

// Any index outside the line, including the -1 that means no difference, prints "(end)". Seventeen
// significant digits are enough to show values that differ only in their last bit as different
// text.
QString Describe(const QVector<QPointF> &line, qsizetype at)
{
    if (at < 0 || at >= line.size())
        return QStringLiteral("(end)");
    return QStringLiteral("(%1, %2)").arg(line[at].x(), 0, 'g', 17).arg(line[at].y(), 0, 'g', 17);
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestPlotSeries : public QObject
{
    Q_OBJECT

private slots:
    void keepsArrivalOrderAndBreaks();
    void summariesCoverTheirBlocks();
    void appendedInBatchesAsOneByOne_data();
    void appendedInBatchesAsOneByOne();
    void memoryPerPoint();
    void valueRange_data();
    void valueRange();
    void reduction_data();
    void reduction();
    void summariesDrawAsEveryPoint_data();
    void summariesDrawAsEveryPoint();
    void splitForPainting();
};

void TestPlotSeries::keepsArrivalOrderAndBreaks()
{
    PlotSeries series;
    // On an empty series a break has nothing to end, and the NaN value on the next line is refused
    // for the same reason.
    QVERIFY(!series.AppendBreak());            // nothing to end
    QVERIFY(!series.Append(1, kNaN));
    QVERIFY(series.Append(5, 1));
    QVERIFY(series.Append(3, 2));              // earlier in time: kept where it came
    QVERIFY(!series.Append(kNaN, 3));          // a time that is not a number is not kept
    QVERIFY(!series.Append(kInf, 3));
    // The break is stored as an entry with the previous point's time 3 and a NaN value, as the
    // expected list shows.
    QVERIFY(series.AppendBreak());
    QVERIFY(!series.AppendBreak());            // one break is enough
    // A NaN value straight after a kept break would be a second break, so it is refused. An
    // infinite value on the next line is kept, whereas an infinite time is not.
    QVERIFY(!series.Append(9, kNaN));
    QVERIFY(series.Append(4, -kInf));
    QVERIFY(series.Append(6, kNaN));           // a NaN value is a break too

    const QList<QPointF> expected{{5, 1}, {3, 2}, {3, kNaN}, {4, -kInf}, {6, kNaN}};
    QCOMPARE(series.Size(), expected.size());
    for (qsizetype i = 0; i < series.Size(); ++i) {
        QCOMPARE(series.X(i), expected[i].x());
        if (std::isnan(expected[i].y()))
            QVERIFY(std::isnan(series.Y(i)));
        else
            QCOMPARE(series.Y(i), expected[i].y());
    }
    // The checks read HasBreakIn(first, last) as first inclusive and last exclusive: only index 2
    // and index 4 are breaks, so (0, 2) and (3, 4) find none.
    QVERIFY(series.HasBreakIn(2, 3));
    QVERIFY(!series.HasBreakIn(0, 2));
    QVERIFY(!series.HasBreakIn(3, 4));
    QVERIFY(series.HasBreakIn(3, 5));

    double min = 0;
    double max = 0;
    // Break entries count toward the time range: the maximum 6 comes from the NaN-valued entry at
    // time 6.
    QVERIFY(series.KeyRange(&min, &max));
    QCOMPARE(min, 3.0);
    QCOMPARE(max, 6.0);

    // After Clear the memory drops to zero, and AppendBreak is refused again just as on a new
    // series.
    series.Clear();
    QCOMPARE(series.Size(), 0);
    QCOMPARE(series.MemoryBytes(), size_t(0));
    QVERIFY(!series.KeyRange(&min, &max));
    QVERIFY(!series.AppendBreak());
}

void TestPlotSeries::summariesCoverTheirBlocks()
{
    // three blocks of level 2 and a few points: a fourth level above, a part-filled block at each
    const qsizetype count = 3 * PlotSeries::BlockSize(2) + 5;
    const PlotSeries series = MakeSeries(Shape::Gaps, count);
    QCOMPARE(series.LevelCount(), 4);
    QCOMPARE(series.BlockCount(series.LevelCount() - 1), 1);
    for (int level = 0; level < series.LevelCount(); ++level) {
        const qsizetype size = PlotSeries::BlockSize(level);
        // This is the ceiling of Size / size; for example, Size 10 with blocks of 4 gives (10 + 3)
        // / 4 = 3 blocks.
        QCOMPARE(series.BlockCount(level), (series.Size() + size - 1) / size);
        for (qsizetype b = 0; b < series.BlockCount(level); ++b) {
            // The starting values make a block with only breaks expect yMin = inf and yMax = -inf.
            // Time counts for every entry, while a value counts only where it is not NaN.
            PlotSummary want{kInf, -kInf, kInf, -kInf};
            for (qsizetype i = b * size; i < std::min(series.Size(), (b + 1) * size); ++i) {
                want.xMin = std::min(want.xMin, series.X(i));
                want.xMax = std::max(want.xMax, series.X(i));
                if (!std::isnan(series.Y(i))) {
                    want.yMin = std::min(want.yMin, series.Y(i));
                    want.yMax = std::max(want.yMax, series.Y(i));
                }
            }
            const PlotSummary &got = series.Summary(level, b);
            // The comparison is exact, so each summary must hold the very doubles stored in the
            // series.
            QVERIFY2(got.xMin == want.xMin && got.xMax == want.xMax && got.yMin == want.yMin
                         && got.yMax == want.yMax,
                     qPrintable(QStringLiteral("level %1 block %2").arg(level).arg(b)));
        }
    }
}

void TestPlotSeries::appendedInBatchesAsOneByOne_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("batch");
    QTest::newRow("within one block") << 10 << 3;
    // The first batch of 16 is followed by a batch of the single remaining point; std::min below
    // cuts the last batch short.
    QTest::newRow("one block exactly, then one more") << 17 << 16;
    QTest::newRow("a level added within a batch") << 300 << 7;
    QTest::newRow("batches of one") << 600 << 1;
    QTest::newRow("past 4096 in large batches") << 9000 << 1000;
    QTest::newRow("all at once past 65536") << 70000 << 70000;
}

// Breaks, breaks that are not kept, times that are not finite: the series and every summary the
// same whichever way the points came.
void TestPlotSeries::appendedInBatchesAsOneByOne()
{
    QFETCH(int, count);
    QFETCH(int, batch);
    std::vector<PlotPoint> points;
    for (int i = 0; i < count; ++i) {
        // Every 211th point has an infinite time, which Append refuses, so batches and single
        // appends must skip the same points.
        const double x = i % 211 == 7 ? qInf() : i * 0.5;
        // Residues 0 and 1 of 37 give two NaN values in a row; the second would be a second break
        // and is not kept. Index 0 is also NaN, on an empty series, so it is refused as well.
        const double y = (i % 37 == 0 || i % 37 == 1 || i % 101 == 50) ? qQNaN() : std::sin(i * 0.1) * 100;
        points.push_back({x, y});
    }
    PlotSeries single;
    for (const PlotPoint &p : points)
        single.Append(p.x, p.y);
    PlotSeries batched;
    qsizetype kept = 0;
    for (int i = 0; i < count; i += batch)
        kept += batched.Append(points.data() + i, std::min(batch, count - i));
    QCOMPARE(kept, single.Size());
    QCOMPARE(batched.Size(), single.Size());
    for (qsizetype i = 0; i < single.Size(); ++i) {
        QCOMPARE(batched.X(i), single.X(i));
        // Only NaN-ness is compared, because the values come from the same inputs and the breaks
        // are what could land differently.
        QCOMPARE(std::isnan(batched.Y(i)), std::isnan(single.Y(i)));
    }
    QCOMPARE(batched.LevelCount(), single.LevelCount());
    for (int level = 0; level < single.LevelCount(); ++level) {
        QCOMPARE(batched.BlockCount(level), single.BlockCount(level));
        for (qsizetype b = 0; b < single.BlockCount(level); ++b) {
            const PlotSummary &a = batched.Summary(level, b);
            const PlotSummary &e = single.Summary(level, b);
            // Blocks with no values may hold different sentinel minimum and maximum values, so y
            // is compared only when one of the two blocks has values.
            QVERIFY2(a.xMin == e.xMin && a.xMax == e.xMax && (a.yMin == e.yMin || (!a.HasValues() && !e.HasValues()))
                         && (a.yMax == e.yMax || (!a.HasValues() && !e.HasValues())),
                     qPrintable(QStringLiteral("level %1 block %2").arg(level).arg(b)));
        }
    }
    QCOMPARE(batched.HasBreakIn(0, batched.Size()), single.HasBreakIn(0, single.Size()));
}

void TestPlotSeries::memoryPerPoint()
{
    constexpr qsizetype kPoints = 1000000;
    // A million points at 24 bytes each allows about 24 MB in all, for the points, the summaries
    // and spare capacity.
    constexpr double kBudget = 24;   // bytes a point, summaries and slack included
    PlotSeries series = MakeSeries(Shape::Random, kPoints);
    const double perPoint = double(series.MemoryBytes()) / double(series.Size());
    QVERIFY2(perPoint <= kBudget, qPrintable(QString::number(perPoint)));
    // The lower bound shows that MemoryBytes counts at least the stored points themselves.
    QVERIFY2(perPoint >= double(sizeof(PlotPoint)), qPrintable(QString::number(perPoint)));
    series.Clear();
    QCOMPARE(series.MemoryBytes(), size_t(0));
}

void TestPlotSeries::valueRange_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");

    QTest::newRow("everything") << Shape::Sine << qsizetype(300000) << -1.0 << 1e9;
    QTest::newRow("the spike inside") << Shape::Spike << qsizetype(300000) << 150000.0 << 150010.0;
    QTest::newRow("the spike just outside")
        << Shape::Spike << qsizetype(300000) << 150008.0 << 200000.0;
    // The window from 1000.5 to 1010.5 takes points 1001..1010, so the answer must combine part of
    // a block with whole summaries.
    QTest::newRow("part of a block") << Shape::Random << qsizetype(300000) << 1000.5 << 1010.5;
    QTest::newRow("gaps") << Shape::Gaps << qsizetype(300000) << 4000.0 << 260000.0;
    QTest::newRow("back in time") << Shape::BackInTime << qsizetype(200000) << 90000.0 << 95000.0;
    // Sine with 1000 points has times 0..999, so nothing lies in 2000..3000 and ValueRange must
    // report that it found nothing.
    QTest::newRow("no point in range") << Shape::Sine << qsizetype(1000) << 2000.0 << 3000.0;
    QTest::newRow("empty") << Shape::Sine << qsizetype(0) << 0.0 << 3000.0;
}

void TestPlotSeries::valueRange()
{
    QFETCH(Shape, shape);
    QFETCH(qsizetype, count);
    QFETCH(double, from);
    QFETCH(double, to);

    const PlotSeries series = MakeSeries(shape, count);
    double wantMin = kInf;
    double wantMax = -kInf;
    for (qsizetype i = 0; i < series.Size(); ++i) {
        // The brute-force reference keeps entries whose time lies within from..to, both ends
        // included, and skips break entries.
        if (series.X(i) >= from && series.X(i) <= to && !std::isnan(series.Y(i))) {
            wantMin = std::min(wantMin, series.Y(i));
            wantMax = std::max(wantMax, series.Y(i));
        }
    }
    double min = 0;
    double max = 0;
    const bool found = series.ValueRange(from, to, &min, &max);
    // wantMin <= wantMax holds only if at least one entry qualified, because otherwise the
    // sentinels inf and -inf are left.
    QCOMPARE(found, wantMin <= wantMax);
    if (found) {
        QCOMPARE(min, wantMin);
        QCOMPARE(max, wantMax);
    }
}

void TestPlotSeries::reduction_data()
{
    QTest::addColumn<QList<QPointF>>("points");   // y NaN: a break
    QTest::addColumn<QList<QPointF>>("line");     // pixels; NaN between pieces

    // time 0 .. 10 over pixels 30 .. 130 (10 a unit), value -2 .. 2 over 330 .. 30
    using L = QList<QPointF>;
    QTest::newRow("one point") << L{{1, 0}} << L{{40, 180}};
    // Time 1.1 maps to 30 + 1.1 * 10 = 41 and value 1 maps to 330 - 3 * 75 = 105.
    QTest::newRow("points a column apart") << L{{1, 0}, {1.1, 1}} << L{{40, 180}, {41, 105}};
    // The four times fall in pixel column 40. The run is drawn at x 40 as the first point, then
    // the least pixel y (value 2, pixel 30), then the greatest (value -2, pixel 330); the last
    // point keeps its own x 40.9375.
    QTest::newRow("a run in one column: first, least, greatest, last")
        << L{{1, 0}, {1.03125, 2}, {1.0625, -2}, {1.09375, 1}}
        << L{{40, 180}, {40, 30}, {40, 330}, {40.9375, 105}};
    QTest::newRow("a break ends the piece")
        << L{{1, 0}, {2, 1}, {2, kNaN}, {5, 1}} << L{{40, 180}, {50, 105}, {kNaN, kNaN}, {80, 105}};
    // A run of just two points before the break still comes out as four: first (40,180), the
    // extremes (40,105) and (40,180), and last (40.3125,105).
    QTest::newRow("a break inside a column splits the run")
        << L{{1, 0}, {1.03125, 1}, {1.03125, kNaN}, {1.0625, -1}}
        << L{{40, 180}, {40, 105}, {40, 180}, {40.3125, 105}, {kNaN, kNaN}, {40.625, 255}};
    // A break at the end adds no NaN separator to the line.
    QTest::newRow("a break at the end draws nothing") << L{{1, 0}, {1, kNaN}} << L{{40, 180}};
    // Times -5, -3 and -1 map to pixels -20, 0 and 20, all left of pixel 30. They collapse to the
    // first, extremes at x -20 and the last at its own x 20, followed by the visible point at 40.
    QTest::newRow("points left of the area are one run")
        << L{{-5, 0}, {-3, 2}, {-1, 1}, {1, 0}}
        << L{{-20, 180}, {-20, 30}, {-20, 180}, {20, 105}, {40, 180}};
    // Times 12 and 15 map to 150 and 180, right of pixel 130. The run begins at 150 with the first
    // and both extremes there and the last at 180.
    QTest::newRow("points right of the area are one run")
        << L{{9, 0}, {12, 1}, {15, -1}}
        << L{{120, 180}, {150, 105}, {150, 105}, {150, 255}, {180, 255}};
    QTest::newRow("time going back starts a new run")
        << L{{1, 0}, {3, 1}, {1.0625, 2}} << L{{40, 180}, {60, 105}, {40.625, 30}};
    // 1e300 would lie far above the area and -inf far below; the pixels are held at -1e7 and 1e7.
    QTest::newRow("values beyond any pixel are held far away")
        << L{{1, 1e300}, {2, -kInf}} << L{{40, -1e7}, {50, 1e7}};
}

void TestPlotSeries::reduction()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, line);

    PlotSeries series;
    for (const QPointF &p : points)
        series.Append(p.x(), p.y());
    LineView view;
    view.left = 30;
    view.right = 130;
    // These are the layout values used in the rows above: time 0 at pixel 30 with 10 pixels a
    // unit, and value -2 at pixel 330 with -75 pixels a unit.
    view.key = AxisPixels{0, 30, 10};
    view.value = AxisPixels{-2, 330, -75};

    const QVector<QPointF> got = LineFromEveryPoint(series, view);
    const qsizetype at = FirstDifference(got, QVector<QPointF>(line.begin(), line.end()));
    QVERIFY2(at < 0, qPrintable(QStringLiteral("at %1: %2").arg(at).arg(Describe(got, at))));
}

void TestPlotSeries::summariesDrawAsEveryPoint_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<double>("from");   // time at the left edge
    QTest::addColumn<double>("to");     // at the right edge
    QTest::addColumn<double>("widthPx");

    using S = Shape;
    const qsizetype million = 1000000;
    QTest::newRow("one point") << S::Sine << qsizetype(1) << -10.0 << 10.0 << 785.0;
    QTest::newRow("fewer points than pixels") << S::Random << qsizetype(200) << 0.0 << 199.0 << 785.0;
    QTest::newRow("a few points a pixel") << S::Sine << qsizetype(3000) << 0.0 << 2999.0 << 1000.0;
    // With 4e6 time units over 4 pixels, each column holds about a million points, so a single 100
    // must still come from the summaries.
    QTest::newRow("spike of one point, a million a pixel")
        << S::Spike << 4 * million << 0.0 << 4e6 << 4.0;
    QTest::newRow("dip of one point, thousands a pixel")
        << S::Dip << 4 * million << 0.0 << 4e6 << 785.0;
    QTest::newRow("steps") << S::Steps << qsizetype(200000) << 0.0 << 2e5 << 500.0;
    QTest::newRow("gaps, hundreds a pixel") << S::Gaps << qsizetype(300000) << 0.0 << 3e5 << 700.0;
    QTest::newRow("gaps, a few a pixel") << S::Gaps << qsizetype(20000) << 9000.0 << 11000.0 << 785.0;
    // The fractional ends make the first and last columns only partly visible.
    QTest::newRow("first and last columns partly in view")
        << S::Random << qsizetype(100000) << 1234.37 << 98765.71 << 613.0;
    QTest::newRow("zoomed into one block")
        << S::Sine << qsizetype(500000) << 100000.5 << 100030.2 << 785.0;
    QTest::newRow("all points left of the area")
        << S::Random << qsizetype(100000) << 2e5 << 3e5 << 785.0;
    QTest::newRow("all points right of the area")
        << S::Random << qsizetype(100000) << -3e5 << -2e5 << 785.0;
    // Points 0..999999 over a width of half a pixel all fall in one column.
    QTest::newRow("all points in one column")
        << S::Random << million << -0.2e6 << 2.0e6 << 0.5;
    QTest::newRow("time going back") << S::BackInTime << qsizetype(200000) << 50000.0 << 150000.0
                                     << 785.0;
    QTest::newRow("values far beyond the area") << S::Extremes << qsizetype(300000) << 0.0 << 3e5
                                                << 785.0;
}

void TestPlotSeries::summariesDrawAsEveryPoint()
{
    QFETCH(Shape, shape);
    QFETCH(qsizetype, count);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, widthPx);

    const PlotSeries series = MakeSeries(shape, count);
    const LineView view = View(from, to, widthPx);
    const QVector<QPointF> reference = LineFromEveryPoint(series, view);
    // The line starts with a point that must not be there afterwards, which shows
    // LineFromSummaries replaces the contents rather than adding to them.
    QVector<QPointF> line{{1, 2}};   // overwritten
    LineFromSummaries(series, view, &line);

    const qsizetype at = FirstDifference(line, reference);
    QVERIFY2(at < 0, qPrintable(QStringLiteral("%1 points, %2 expected; at %3: %4, expected %5")
                                    .arg(line.size())
                                    .arg(reference.size())
                                    .arg(at)
                                    .arg(Describe(line, at), Describe(reference, at))));
    // Every row with points must draw something, including the rows whose points all lie outside
    // the area, which still draw runs at their edges.
    QVERIFY(count == 0 || !reference.isEmpty());
    // reduced: at most four points a column, the two outside ones included, each time the
    // trace crosses the area, and a run more on each side of a break
    const qsizetype columns = qsizetype(std::ceil(widthPx)) + 2;
    // BackInTime crosses the area twice, once for each half of its times.
    const qsizetype crossings = shape == Shape::BackInTime ? 2 : 1;
    qsizetype breaks = 0;
    for (const QPointF &p : reference)
        breaks += std::isnan(p.x()) ? 1 : 0;
    // NaN separators are excluded from the point count, and each break allows up to two more runs
    // of four. For example, with 785 pixels and no breaks the limit is 4 * 787 = 3148 points.
    QVERIFY2(reference.size() - breaks <= 4 * (columns * crossings + 2 * breaks),
             qPrintable(QString::number(reference.size())));
}

void TestPlotSeries::splitForPainting()
{
    // a run of one point, one of several, a break, a run of several whose points share a time
    const QVector<QPointF> line{{10, 5},  {11, 6},   {11, 2},       {11, 9}, {11.5, 7},
                                {12, 4},  {kNaN, kNaN}, {20, 3},    {20, 1}, {20, 8},
                                {20, 2}};
    QVector<QPointF> ends;
    QVector<LineSpan> spans;
    // SplitForPainting writes both outputs through the pointers given.
    SplitForPainting(line, &ends, &spans);

    // By this expected list, ends keeps the lone point, the break and the surrounding points, and
    // drops {11,2}, {11,9}, {20,1} and {20,8}; the vertical extent of the shared-time runs goes
    // into spans instead.
    const QVector<QPointF> wantEnds{{10, 5}, {11, 6}, {11.5, 7}, {12, 4},
                                    {kNaN, kNaN}, {20, 3}, {20, 2}};
    const qsizetype at = FirstDifference(ends, wantEnds);
    QVERIFY2(at < 0, qPrintable(QStringLiteral("at %1: %2").arg(at).arg(Describe(ends, at))));
    QCOMPARE(spans.size(), 2);
    QCOMPARE(spans[0].x, 11.0);
    // top is the least y of the run at time 11 (2) and bottom the greatest (9); for time 20 these
    // are 1 and 8.
    QCOMPARE(spans[0].top, 2.0);
    QCOMPARE(spans[0].bottom, 9.0);
    QCOMPARE(spans[1].x, 20.0);
    QCOMPARE(spans[1].top, 1.0);
    QCOMPARE(spans[1].bottom, 8.0);
}

// No application object is created, so this test has no widgets and no event loop.
QTEST_APPLESS_MAIN(TestPlotSeries)
#include "tst_plotseries.moc"
