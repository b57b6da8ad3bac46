// Strip chart: axis tracking over sequences of points, clearing, arrival order and breaks, time
// stamps and labels (also when the clock is set or daylight saving ends), the label step, the
// background, and that a burst of points costs one replot, not one per point.
#include "chart/iPlot.h"
#include "ChartFixture.h"
#include "chart/PlotBackground.h"
#include "chart/PlotTime.h"
#include "chart/PlotTrace.h"
#include "chart/TimeOfDayTicker.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// Chart time is counted in days, so a minute is 1/1440 of a day and a second 1/86400; the tests
// build every time from these.
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kT0 = 46367.25;   // 2026-12-11 06:00
// Non-finite inputs, fed in as times or values to check that the plot skips them rather than
// stretching an axis to them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A span read back from an axis at day 46367 carries its rounding, some 1e-12 days.
constexpr double kSpanTolerance = 1e-9;

// Adds point k to channel k % 4: the axes are shared, so which channel a point goes to must not
// matter.
void Feed(TiPlot &plot, const QList<QPointF> &points)
{
    // With four channels, points 0, 1, 2, 3, 4 go to channels 0, 1, 2, 3, 0; the chart must have
    // at least one channel, or the modulo divides by zero.
    for (int k = 0; k < points.size(); ++k)
        plot.GetChannel(k % plot.ChannelCount())->AddXY(points[k].x(), points[k].y());
}

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies rows for the slot of the
// same name, and init and cleanup run around each case, so no chart state carries from one case to
// the next.
class TestIPlot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void channelsDrawAsAdded();
    void tracking_data();
    void tracking();
    void pausedFirstPointUsesUpFirstRule();
    void zoomedWindowIsTrackedFrom();
    void clearKeepsAxesAndOtherChannels();
    void pointsKeptInArrivalOrder();
    void breakLeavesAGap();
    void addYNowStampsPresentTime();
    void clockChanges_data();
    void clockChanges();
    void timelineBeforeFirstStamp();
    void daysFromDateTime_data();
    void daysFromDateTime();
    void timeOfDayText_data();
    void timeOfDayText();
    void tickStep_data();
    void tickStep();
    void timeLabelsDoNotOverlap();
    void burstOfPointsCostsOneReplot();
    void hiddenChartDrawsWhenShown();
    void background_data();
    void background();

private:
    // The chart under test, owned here: made in init, deleted in cleanup.
    TiPlot *m_plot = nullptr;
};

void TestIPlot::init()
{
    m_plot = NewWindowChart();
}

void TestIPlot::cleanup()
{
    delete m_plot;
    m_plot = nullptr;
}

// Checks the fixture chart: four channels, nullptr for an index out of range, channel 2's name,
// title and colour, and that each channel's trace is the plottable at the same index, drawn on the
// shared x and y axes with a 1-pixel pen in the channel's colour.
void TestIPlot::channelsDrawAsAdded()
{
    QCOMPARE(m_plot->ChannelCount(), 4);
    QCOMPARE(m_plot->GetChannel(-1), nullptr);
    QCOMPARE(m_plot->GetChannel(4), nullptr);

    TiPlotChannel *rpm = m_plot->GetChannel(2);
    QCOMPARE(rpm->Name(), QString("R"));
    QCOMPARE(rpm->TitleText(), QString("RPM"));
    QCOMPARE(rpm->Color(), QColor(Qt::red));
    QCOMPARE(rpm->Count(), 0);

    for (int i = 0; i < m_plot->ChannelCount(); ++i) {
        const TiPlotChannel *channel = m_plot->GetChannel(i);
        const QCPAbstractPlottable *trace = channel->Trace();
        // Channels are added to the QCustomPlot in channel order, so channel i and plottable i are
        // the same trace.
        QCOMPARE(trace, m_plot->Plot()->plottable(i));
        QCOMPARE(trace->name(), channel->TitleText());   // what a legend shows
        QCOMPARE(trace->pen().color(), channel->Color());
        QCOMPARE(trace->pen().width(), 1);
        QCOMPARE(trace->keyAxis(), m_plot->Plot()->xAxis);
        QCOMPARE(trace->valueAxis(), m_plot->Plot()->yAxis);
    }
}

// Each row feeds its points through Feed and gives the expected window; an untouched chart shows 0
// to kTimeSpan by 0 to 10. A first point outside the window starts the window at it, a later point
// right of it scrolls it so the point sits on the right edge, and any point left of it starts the
// window at it. The rows fix kTimeSpan at ten minutes: a point at kT0 + 11 min sits on the edge
// with xMin kT0 + 1 min.
void TestIPlot::tracking_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xSpan");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("ySpan");

    using P = QList<QPointF>;
    const double span = TiPlot::kTimeSpan;
    QTest::newRow("nothing added") << P{} << false << 0.0 << span << 0.0 << 10.0;
    QTest::newRow("first point at now starts the window")
        << P{{kT0, 1}} << false << kT0 << span << 0.0 << 10.0;
    QTest::newRow("first point inside the window keeps it")
        << P{{3 * kMinute, 1}} << false << 0.0 << span << 0.0 << 10.0;
    QTest::newRow("first point before day 0 starts the window")
        << P{{-1, 1}} << false << -1.0 << span << 0.0 << 10.0;
    QTest::newRow("point inside the window leaves it")
        << P{{kT0, 1}, {kT0 + 5 * kMinute, 1}} << false << kT0 << span << 0.0 << 10.0;
    QTest::newRow("point on the right edge leaves it")
        << P{{kT0, 1}, {kT0 + span, 1}} << false << kT0 << span << 0.0 << 10.0;
    // A point 11 minutes after kT0 lies 1 minute past the right edge at kT0 + 10 min, so the
    // window slides by 1 minute.
    QTest::newRow("eleven minutes later sits at the right edge")
        << P{{kT0, 1}, {kT0 + 11 * kMinute, 1}} << false << kT0 + kMinute << span << 0.0
        << 10.0;
    QTest::newRow("window keeps scrolling")
        << P{{kT0, 1}, {kT0 + 11 * kMinute, 1}, {kT0 + 25 * kMinute, 1}} << false
        << kT0 + 15 * kMinute << span << 0.0 << 10.0;
    // A first point at 3 minutes lies inside 0 to 10 minutes and leaves the window; kT0 is then
    // not a first point, so it goes to the right edge: kT0 - 10 min.
    QTest::newRow("later point far beyond scrolls, first rule spent")
        << P{{3 * kMinute, 1}, {kT0, 1}} << false << kT0 - 10 * kMinute << span << 0.0 << 10.0;
    QTest::newRow("clock set back by more than the window")
        << P{{kT0, 1}, {kT0 + 11 * kMinute, 1}, {kT0 - 20 * kMinute, 1}} << false
        << kT0 - 20 * kMinute << span << 0.0 << 10.0;
    // After scrolling to kT0 + 1 min, a point at kT0 + 30 s lies left of the window, so the window
    // starts at it.
    QTest::newRow("clock set back to before the start")
        << P{{kT0, 1}, {kT0 + 11 * kMinute, 1}, {kT0 + 30 * kSecond, 1}} << false
        << kT0 + 30 * kSecond << span << 0.0 << 10.0;
    QTest::newRow("time not a number ignored")
        << P{{kT0, 1}, {kNaN, 1}} << false << kT0 << span << 0.0 << 10.0;
    QTest::newRow("value inside the range") << P{{kT0, 5}} << false << kT0 << span << 0.0 << 10.0;
    QTest::newRow("value on the top") << P{{kT0, 10}} << false << kT0 << span << 0.0 << 10.0;
    QTest::newRow("1500 raises the top")
        << P{{kT0, 1500}} << false << kT0 << span << 0.0 << 1500.0;
    // A value above the top raises the top to it (0 to 1500); a value below the bottom moves the
    // bottom to it and keeps the span, giving -5 with span 1500.
    QTest::newRow("1500 then -5 moves the range down")
        << P{{kT0, 1500}, {kT0, -5}} << false << kT0 << span << -5.0 << 1500.0;
    QTest::newRow("smaller values never shrink it")
        << P{{kT0, 1500}, {kT0, 3}, {kT0, 0}} << false << kT0 << span << 0.0 << 1500.0;
    QTest::newRow("below zero from the start")
        << P{{kT0, -3}} << false << kT0 << span << -3.0 << 10.0;
    // Here -5 first moves 0 to 10 down to -5 to 5; then 20 lies above the top, which rises to 20,
    // so the span is 25.
    QTest::newRow("-5 then 20 raises the top")
        << P{{kT0, -5}, {kT0, 20}} << false << kT0 << span << -5.0 << 25.0;
    QTest::newRow("infinite values ignored")
        << P{{kT0, kInf}, {kT0, -kInf}} << false << kT0 << span << 0.0 << 10.0;
    // With tracking off, neither the time nor the value axis moves, however far the points lie
    // outside.
    QTest::newRow("paused tracking leaves the axes")
        << P{{kT0, 1500}, {kT0 + 11 * kMinute, -5}} << true << 0.0 << span << 0.0 << 10.0;
}

void TestIPlot::tracking()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, paused);
    QFETCH(double, xMin);
    QFETCH(double, xSpan);
    QFETCH(double, yMin);
    QFETCH(double, ySpan);

    // Tracking is set before any point is added, so a paused row never moves the axes.
    m_plot->SetTrackingEnabled(!paused);
    Feed(*m_plot, points);

    QCOMPARE(m_plot->XMin(), xMin);
    QCOMPARE(m_plot->XSpan(), xSpan);
    QCOMPARE(m_plot->YMin(), yMin);
    QCOMPARE(m_plot->YSpan(), ySpan);
    // what is drawn is what is reported
    QCOMPARE(m_plot->Plot()->xAxis->range().lower, xMin);
    QCOMPARE(m_plot->Plot()->yAxis->range().lower, yMin);
    QCOMPARE(m_plot->Plot()->yAxis->range().upper, yMin + ySpan);
}

// Setting tracking to its current value emits no change; the two real changes emit two signals,
// the second carrying true. A point added while paused still counts as the first point, so after
// resuming the next point scrolls instead of starting the window.
void TestIPlot::pausedFirstPointUsesUpFirstRule()
{
    QSignalSpy changed(m_plot, &TiPlot::TrackingEnabledChanged);
    QVERIFY(m_plot->TrackingEnabled());
    m_plot->SetTrackingEnabled(true);
    QCOMPARE(changed.count(), 0);

    m_plot->SetTrackingEnabled(false);
    m_plot->GetChannel(0)->AddXY(kT0, 1);
    QCOMPARE(m_plot->XMin(), 0.0);
    m_plot->SetTrackingEnabled(true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);

    // nothing moves on resuming; the next point scrolls as any later point does
    QCOMPARE(m_plot->XMin(), 0.0);
    m_plot->GetChannel(0)->AddXY(kT0 + kMinute, 1);
    // The window is still 0 to kTimeSpan, and kT0 + 1 min lies right of it, so it scrolls until
    // that point is on the right edge.
    QCOMPARE(m_plot->XMin(), kT0 + kMinute - TiPlot::kTimeSpan);
}

// After the time axis is set by hand to 20 minutes, tracking keeps that width: a point at 15
// minutes is inside, one at 30 minutes scrolls it to 30 - 20 = 10 minutes. Likewise, a value axis
// set to -2 to 2 has its top raised to 5, a span of 7.
void TestIPlot::zoomedWindowIsTrackedFrom()
{
    QCPAxis *timeAxis = m_plot->Plot()->xAxis;
    m_plot->GetChannel(0)->AddXY(kT0, 1);
    timeAxis->setRange(kT0, kT0 + 20 * kMinute);   // as a zoom out by 2 does
    QCOMPARE(m_plot->XMin(), kT0);
    QVERIFY(std::abs(m_plot->XSpan() - 20 * kMinute) < kSpanTolerance);

    m_plot->GetChannel(1)->AddXY(kT0 + 15 * kMinute, 1);
    QCOMPARE(m_plot->XMin(), kT0);
    m_plot->GetChannel(1)->AddXY(kT0 + 30 * kMinute, 1);
    QCOMPARE(m_plot->XMin(), kT0 + 10 * kMinute);
    QVERIFY(std::abs(m_plot->XSpan() - 20 * kMinute) < kSpanTolerance);

    m_plot->Plot()->yAxis->setRange(-2, 2);
    m_plot->GetChannel(1)->AddXY(kT0 + 30 * kMinute, 5);
    QCOMPARE(m_plot->YMin(), -2.0);
    QCOMPARE(m_plot->YSpan(), 7.0);
}

// Clear empties only its own channel and leaves the axes where the cleared points put them: xMin
// kT0 + 1 min from the 11-minute point, -5 and 1500 from the values.
void TestIPlot::clearKeepsAxesAndOtherChannels()
{
    TiPlotChannel *v = m_plot->GetChannel(0);
    TiPlotChannel *a = m_plot->GetChannel(1);
    v->AddXY(kT0, 1500);
    v->AddXY(kT0 + 11 * kMinute, -5);
    a->AddXY(kT0 + 11 * kMinute, 2);

    v->Clear();
    QCOMPARE(v->Count(), 0);
    QCOMPARE(a->Count(), 1);
    QCOMPARE(a->Y(0), 2.0);
    QCOMPARE(m_plot->XMin(), kT0 + kMinute);
    QCOMPARE(m_plot->YMin(), -5.0);
    QCOMPARE(m_plot->YSpan(), 1500.0);

    // recording goes on in the same window; a point far ahead is not a first point again
    v->AddXY(kT0 + 1, 7);
    QCOMPARE(v->Count(), 1);
    QCOMPARE(v->X(0), kT0 + 1);
    // The point a day later is not treated as a first point, so it goes on the right edge instead
    // of starting the window.
    QCOMPARE(m_plot->XMin(), kT0 + 1 - TiPlot::kTimeSpan);
    QCOMPARE(m_plot->YSpan(), 1500.0);
}

// Stores times that go back, and checks X and Y read back in arrival order; indexes below zero or
// at Count return NaN.
void TestIPlot::pointsKeptInArrivalOrder()
{
    // times that go back stay where they came: the trace is drawn in the order of arrival
    TiPlotChannel *c = m_plot->GetChannel(3);
    const QList<QPointF> added{{kT0, 1}, {kT0 + 2 * kMinute, 2}, {kT0 + kMinute, 3},
                               {kT0 - kMinute, 4}, {kT0 + 3 * kMinute, 5}};
    for (const QPointF &p : added)
        c->AddXY(p.x(), p.y());

    QCOMPARE(c->Count(), int(added.size()));
    for (int i = 0; i < c->Count(); ++i)
        QCOMPARE(QPointF(c->X(i), c->Y(i)), added[i]);
    QVERIFY(std::isnan(c->X(-1)));
    QVERIFY(std::isnan(c->Y(c->Count())));
}

// Draws the chart to an image and tests pixels to see where V's line is and is not drawn. AddBreak
// stores a point with NaN value at the last point's time, which leaves a gap in the drawn line.
void TestIPlot::breakLeavesAGap()
{
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    // V at 5 from 1 to 3 minutes, a break, then from 7 to 9 minutes; C the same at 2, unbroken
    TiPlotChannel *v = m_plot->GetChannel(0);
    TiPlotChannel *c = m_plot->GetChannel(3);
    QSignalSpy breaks(v, &TiPlotChannel::BreakAdded);
    v->AddXY(kT0 + kMinute, 5);
    v->AddXY(kT0 + 3 * kMinute, 5);
    v->AddBreak();
    // No point has been added since the last break, so this call stores nothing and emits no
    // BreakAdded; that is why V holds five points, not six.
    v->AddBreak();   // nothing more to end
    v->AddXY(kT0 + 7 * kMinute, 5);
    v->AddXY(kT0 + 9 * kMinute, 5);
    // C gets the same times without a break, showing that the test can see a line drawn across the
    // span where V has its gap.
    for (const double minute : {1, 3, 7, 9})
        c->AddXY(kT0 + minute * kMinute, 2);

    QCOMPARE(breaks.count(), 1);
    QCOMPARE(v->Count(), 5);
    QCOMPARE(v->X(2), kT0 + 3 * kMinute);   // at the last point's time
    QVERIFY(std::isnan(v->Y(2)));

    m_plot->Plot()->replot();
    const QImage image = m_plot->Plot()->toPixmap().toImage();
    // whether a pixel of the trace's colour lies within a pixel of the line at this time
    const auto drawnAt = [&](const TiPlotChannel *channel, double minute, double value) {
        const int x = int(m_plot->Plot()->xAxis->coordToPixel(kT0 + minute * kMinute));
        const int y = int(m_plot->Plot()->yAxis->coordToPixel(value));
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor pixel = image.pixelColor(x, y + dy);
            const QColor want = channel->Color();
            if (std::abs(pixel.red() - want.red()) + std::abs(pixel.green() - want.green())
                    + std::abs(pixel.blue() - want.blue())
                < 90)
                return true;
        }
        return false;
    };
    QVERIFY(drawnAt(v, 1.5, 5));
    QVERIFY(drawnAt(v, 8.5, 5));
    // 4.5 and 5.5 minutes fall between V's runs, which end at 3 and start at 7.
    QVERIFY(!drawnAt(v, 4.5, 5));
    QVERIFY(!drawnAt(v, 5.5, 5));
    QVERIFY(drawnAt(c, 4.5, 2));
}

// AddYNow stamps the present time, which must lie between readings taken just before and just
// after.
void TestIPlot::addYNowStampsPresentTime()
{
    TiPlotChannel *r = m_plot->GetChannel(2);
    const double before = NowDays();
    r->AddYNow(3.5);
    const double after = NowDays();

    QCOMPARE(r->Count(), 1);
    QCOMPARE(r->Y(0), 3.5);
    QVERIFY2(r->X(0) >= before && r->X(0) <= after,
             qPrintable(QString::number(r->X(0), 'f', 9)));
    // a whole number of milliseconds
    const double ms = (r->X(0) - std::floor(r->X(0))) * 86400000.0;
    QVERIFY(std::abs(ms - std::round(ms)) < 1e-3);
    QCOMPARE(m_plot->XMin(), r->X(0));   // first point: the window starts at it
}

// Rows with jumpAt -1 never set the clock, since the loop index is never negative; the fall-back
// row expects one label not later than the one before, as the local hour repeats.
void TestIPlot::clockChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("start");    // wall clock at the first point
    QTest::addColumn<int>("jumpAt");         // the point before which the wall clock is set
    QTest::addColumn<qint64>("jumpMs");      // by this much
    QTest::addColumn<int>("labelsBack");     // times an axis label is not later than the last
    QTest::addColumn<qint64>("toleranceMs");   // between a point's wall time and EpochMsAt

    const QByteArray berlin = "Europe/Berlin";
    // 2025-10-26 01:00 UTC: 03:00 summer time becomes 02:00 winter time
    QTest::newRow("daylight-saving fall-back")
        << berlin << QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC) << -1 << qint64(0) << 1
        << qint64(0);
    // 2025-03-30 01:00 UTC: 02:00 winter time becomes 03:00 summer time
    QTest::newRow("daylight-saving spring-forward")
        << berlin << QDateTime(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC) << -1 << qint64(0) << 0
        << qint64(0);
    const QDateTime morning(QDate(2025, 12, 1), QTime(9, 0), Qt::UTC);
    QTest::newRow("clock set back an hour")
        << berlin << morning << 20 << qint64(-3600000) << 1 << qint64(0);
    QTest::newRow("clock set back ten minutes")
        << berlin << morning << 20 << qint64(-600000) << 1 << qint64(0);
    QTest::newRow("clock set forward five minutes")
        << berlin << morning << 20 << qint64(300000) << 0 << qint64(0);
    QTest::newRow("clock set back by seconds")
        << QByteArray("UTC") << morning << 20 << qint64(-7000) << 0 << qint64(0);
    // Drift below a second is not taken as the clock being set, so the times read back may be off
    // by as much as the drift; that row skips the exact text check.
    QTest::newRow("drift within a second is no clock change")
        << berlin << morning << 20 << qint64(800) << 0 << qint64(800);
}

// A point a minute from an injected clock: the monotonic clock runs on, the wall clock is set
// once. The points stay in the order added and never go back in time; each reads as the wall
// time it was added at; the time axis counts the local time on, with the hour repeated at a
// fall-back and the clock's new time after it was set.
void TestIPlot::clockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, start);
    QFETCH(int, jumpAt);
    QFETCH(qint64, jumpMs);
    QFETCH(int, labelsBack);
    QFETCH(qint64, toleranceMs);
    constexpr int kPoints = 60;
    constexpr qint64 kStepMs = 60000;

    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    qint64 wall = start.toMSecsSinceEpoch();
    qint64 monotonic = 123456;
    m_plot->SetTimeZone(timeZone);
    // Both clocks are captured by reference, so each AddYNow call reads the values the loop has
    // just moved.
    m_plot->SetClock(PlotClock{[&wall] { return wall; }, [&monotonic] { return monotonic; }});
    const auto localText = [&timeZone](qint64 epochMs) {
        return QDateTime::fromMSecsSinceEpoch(epochMs, timeZone).toString("HH:mm:ss");
    };

    TiPlotChannel *v = m_plot->GetChannel(0);
    QList<qint64> walls;
    // Both clocks advance one minute between points; before point jumpAt the wall clock alone
    // moves by jumpMs, so with jumpAt 20 and minus one hour, point 20 reads start + 20 min - 1 h.
    for (int k = 0; k < kPoints; ++k) {
        if (k == jumpAt)
            wall += jumpMs;
        walls.append(wall);
        v->AddYNow(k);
        wall += kStepMs;
        monotonic += kStepMs;
    }

    QCOMPARE(v->Count(), kPoints);
    for (int i = 0; i < kPoints; ++i) {
        QCOMPARE(v->Y(i), double(i));
        // Chart time rises strictly even where the wall clock went back, keeping each point right
        // of the one before.
        if (i > 0)
            QVERIFY2(v->X(i) > v->X(i - 1), qPrintable(QString::number(i)));
        // EpochMsAt maps a chart time back to the wall-clock milliseconds the point was stamped
        // at.
        const qint64 epochMs = m_plot->EpochMsAt(v->X(i));
        QVERIFY2(std::abs(epochMs - walls[i]) <= toleranceMs,
                 qPrintable(QStringLiteral("%1: %2 ms off").arg(i).arg(epochMs - walls[i])));
        if (toleranceMs == 0)
            QCOMPARE(m_plot->TimeText(v->X(i)), localText(walls[i]));
        QVERIFY(m_plot->CursorText("V", v->X(i), i).contains(m_plot->TimeText(v->X(i))));
    }
    // the window scrolled with the newest point, never back
    QCOMPARE(m_plot->XMin(), v->X(kPoints - 1) - TiPlot::kTimeSpan);

    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    QCPAxis *axis = m_plot->Plot()->xAxis;
    // The axis covers the whole recording, jump included, so the labels on either side of the jump
    // are checked.
    axis->setRange(v->X(0), v->X(kPoints - 1));
    m_plot->Plot()->replot();
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    QVERIFY2(ticks.size() >= 4, qPrintable(QString::number(ticks.size())));
    // stepS is the smallest tick gap in whole seconds; each label's second of the day must be a
    // multiple of it, so with 600 s ticks the labels fall on :00, :10, :20 and so on.
    qint64 stepS = std::numeric_limits<qint64>::max();
    for (int i = 1; i < ticks.size(); ++i)
        stepS = std::min(stepS, qRound64((ticks[i] - ticks[i - 1]) * 86400));
    int back = 0;
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(labels[i], localText(m_plot->EpochMsAt(ticks[i])));
        const int second = QTime::fromString(labels[i], "HH:mm:ss").msecsSinceStartOfDay() / 1000;
        QVERIFY2(second % stepS == 0, qPrintable(labels[i]));   // on round local times
        // HH:mm:ss strings sort like times within one day, so a label that compares not greater
        // than the one before has gone back or repeated.
        if (i > 0 && labels[i] <= labels[i - 1])
            ++back;
    }
    QCOMPARE(back, labelsBack);
}

// Chart time given directly, before any stamp, reads as local time in the timeline's zone. Stamp
// takes a wall time and a monotonic time in milliseconds, and returns chart days; the first stamp
// returns the local time of its wall time, here 13:00, one hour after noon.
void TestIPlot::timelineBeforeFirstStamp()
{
    // chart time given explicitly is local time until the chart stamps a point itself
    PlotTimeline timeline(QTimeZone("Europe/Berlin"));
    const double days = DaysFromDateTime(QDateTime(QDate(2025, 7, 1), QTime(12, 0)));
    const qint64 noonUtc =
        QDateTime(QDate(2025, 7, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();   // +2 h
    QCOMPARE(timeline.PieceCount(), 0);
    QCOMPARE(timeline.EpochMsAt(days), noonUtc);
    QCOMPARE(timeline.LocalDaysAt(days), days);

    // the first stamp anchors chart time at its local time
    const double stamped = timeline.Stamp(noonUtc + 3600000, 5000);
    QCOMPARE(stamped, days + 1.0 / 24);
    QCOMPARE(timeline.PieceCount(), 1);
    QCOMPARE(timeline.Stamp(noonUtc + 3600000 + 2500, 7500), days + (3600 + 2.5) / 86400.0);
    QCOMPARE(timeline.EpochMsAt(days), noonUtc);   // before the first stamp: local time still
    // a monotonic clock that went back cannot take chart time back
    QVERIFY(timeline.Stamp(noonUtc + 3600000 + 3000, 100) >= days + (3600 + 2.5) / 86400.0);
    QCOMPARE(timeline.PieceCount(), 2);
}

// Days count whole days from day zero plus the fraction of the day, so noon adds 0.5; before day
// zero the count stays linear, so six hours earlier is -0.25, not -1 plus a fraction.
void TestIPlot::daysFromDateTime_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<double>("days");

    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("1900-01-01 noon") << QDateTime(QDate(1900, 1, 1), QTime(12, 0)) << 2.5;
    QTest::newRow("2026-12-11 06:00") << QDateTime(QDate(2026, 12, 11), QTime(6, 0)) << kT0;
    QTest::newRow("a millisecond after noon")
        << QDateTime(QDate(2026, 12, 11), QTime(12, 0, 0, 1)) << 46367.5 + 1 / 86400000.0;
    QTest::newRow("last millisecond of the day")
        << QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999)) << 36585 + 86399999 / 86400000.0;
    QTest::newRow("before the epoch, linear")
        << QDateTime(QDate(1899, 12, 29), QTime(18, 0)) << -0.25;
}

void TestIPlot::daysFromDateTime()
{
    QFETCH(QDateTime, local);
    QFETCH(double, days);
    QCOMPARE(DaysFromDateTime(local), days);
}

// Times are rounded to the millisecond, then the seconds are cut off: 0.4 ms short of midnight
// rounds to the next midnight, 1 ms short stays 23:59:59. A time before day zero uses its place in
// the day, so -0.25 is 18:00; NaN gives empty text.
void TestIPlot::timeOfDayText_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");

    QTest::newRow("midnight") << 0.0 << "00:00:00";
    QTest::newRow("noon") << 0.5 << "12:00:00";
    QTest::newRow("morning of a date") << kT0 << "06:00:00";
    QTest::newRow("hh mm ss") << 46367.0 + (13 * 3600 + 4 * 60 + 5) * kSecond << "13:04:05";
    // 0.999988 d = 86398.9632 s
    QTest::newRow("end of day, seconds truncated") << 46367.999988 << "23:59:58";
    QTest::newRow("a hair below noon is noon") << 46367.5 - 1e-10 << "12:00:00";
    QTest::newRow("half a millisecond short of midnight")
        << 46368.0 - 0.4 / 86400000.0 << "00:00:00";
    QTest::newRow("a millisecond short of midnight") << 46368.0 - 1 / 86400000.0 << "23:59:59";
    QTest::newRow("before the epoch") << -0.25 << "18:00:00";
    QTest::newRow("not a number") << kNaN << "";
}

void TestIPlot::timeOfDayText()
{
    QFETCH(double, days);
    QFETCH(QString, text);
    QCOMPARE(TimeOfDayText(days), text);
}

// Each row expects the smallest step in its list that is at least the time one label pitch covers,
// pitch × span / length; 2 s is the floor, also when length or span is zero. For 60 px labels over
// one minute at 785 px: 60 × 60 / 785 = 4.6 s, so 5 s.
void TestIPlot::tickStep_data()
{
    QTest::addColumn<double>("spanDays");
    QTest::addColumn<double>("lengthPx");
    QTest::addColumn<double>("pitchPx");
    QTest::addColumn<double>("stepSeconds");

    const double day = 86400;
    // 785 px over 600 s: 1.31 px a second
    QTest::newRow("10 min at 785 px, 60 px labels") << 10 * kMinute << 785.0 << 60.0 << 60.0;
    QTest::newRow("10 min at 785 px, 80 px labels") << 10 * kMinute << 785.0 << 80.0 << 120.0;
    QTest::newRow("10 min at 785 px, 39 px labels") << 10 * kMinute << 785.0 << 39.0 << 30.0;
    QTest::newRow("1 min at 785 px") << kMinute << 785.0 << 60.0 << 5.0;
    QTest::newRow("never below 2 s") << 10 * kSecond << 785.0 << 60.0 << 2.0;
    // A day at 785 px needs 60 × 86400 / 785 = 6604 s a label, so the step is two hours.
    QTest::newRow("1 day at 785 px") << 1.0 << 785.0 << 60.0 << 7200.0;
    // A year needs 27.9 days a label; 20 days is too short, so 50 days.
    QTest::newRow("a year in 1-2-5 days") << 365.0 << 785.0 << 60.0 << 50 * day;
    QTest::newRow("no length yet") << 10 * kMinute << 0.0 << 60.0 << 2.0;
    QTest::newRow("no span") << 0.0 << 785.0 << 60.0 << 2.0;
}

void TestIPlot::tickStep()
{
    QFETCH(double, spanDays);
    QFETCH(double, lengthPx);
    QFETCH(double, pitchPx);
    QFETCH(double, stepSeconds);
    // The step comes back in days; times 86400 gives seconds for the compare.
    QCOMPARE(TimeTickStepDays(spanDays, lengthPx, pitchPx) * 86400.0, stepSeconds);
}

// One point 7 seconds past kT0 starts the window at an unround time. Each tick must lie inside the
// window, carry its TimeOfDayText label, and lie on a round multiple of the step. The pixel gap to
// the previous tick must exceed half of each label's width, so labels centred on their ticks do
// not overlap.
void TestIPlot::timeLabelsDoNotOverlap()
{
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    m_plot->GetChannel(0)->AddXY(kT0 + 7 * kSecond, 1);
    m_plot->Plot()->replot();

    QCPAxis *axis = m_plot->Plot()->xAxis;
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    QVERIFY2(ticks.size() >= 5, qPrintable(QString::number(ticks.size())));
    const QFontMetrics metrics(axis->tickLabelFont());
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(labels[i], TimeOfDayText(ticks[i]));
        QVERIFY(ticks[i] >= m_plot->XMin() && ticks[i] <= m_plot->XMin() + m_plot->XSpan());
        if (i == 0)
            continue;
        const double gap = axis->coordToPixel(ticks[i]) - axis->coordToPixel(ticks[i - 1]);
        const double halves =
            (metrics.horizontalAdvance(labels[i]) + metrics.horizontalAdvance(labels[i - 1])) / 2.0;
        QVERIFY2(gap > halves, qPrintable(labels[i]));
        // ticks sit on round times of the step
        const double step = std::round((ticks[i] - ticks[i - 1]) * 86400.0);
        const double second = std::round((ticks[i] - std::floor(ticks[i])) * 86400.0);
        QCOMPARE(std::fmod(second, step), 0.0);
    }
}

// Adds 100,000 points across four channels without returning to the event loop, so no replot can
// run during the loop; afterwards at least one and at most three replots may follow. The first
// wait lets replots due from showing the chart finish, so they are not counted.
void TestIPlot::burstOfPointsCostsOneReplot()
{
    constexpr int kPoints = 100000;
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    QTest::qWait(3 * TiPlot::kReplotDelayMs);

    QSignalSpy replots(m_plot->Plot(), &QCustomPlot::afterReplot);
    for (int k = 0; k < kPoints; ++k)
        m_plot->GetChannel(k % 4)->AddXY(kT0 + k * kSecond / 100, k % 100);
    QCOMPARE(replots.count(), 0);   // nothing drawn while the points come in

    QTRY_VERIFY(replots.count() >= 1);
    QTest::qWait(5 * TiPlot::kReplotDelayMs);
    QVERIFY2(replots.count() <= 3, qPrintable(QString::number(replots.count())));

    int total = 0;
    for (int i = 0; i < m_plot->ChannelCount(); ++i)
        total += m_plot->GetChannel(i)->Count();
    QCOMPARE(total, kPoints);
    // Channel 3 gets points 3, 7, and so on to 99999, 25,000 in all, so its last index 24,999
    // holds the time of point 99999.
    QCOMPARE(m_plot->GetChannel(3)->X(kPoints / 4 - 1), kT0 + (kPoints - 1) * kSecond / 100);
}

// The colour depends on the larger of the horizontal and vertical distances from the centre. Both
// half-way pixels lie 64 pixels out of 128 on that measure, so each gets the midpoint of centre
// and edge: (64 + 0) / 2 = 32 red and (64 + 111) / 2 = 87 blue.
void TestIPlot::background_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("color");

    // 256 x 256, centre RGB(64, 0, 64), edge RGB(0, 0, 111)
    QTest::newRow("centre") << QPoint(128, 128) << QColor(64, 0, 64);
    QTest::newRow("top left corner") << QPoint(0, 0) << QColor(0, 0, 111);
    QTest::newRow("bottom right corner") << QPoint(255, 255) << QColor(0, 0, 111);
    QTest::newRow("middle of the top") << QPoint(128, 0) << QColor(0, 0, 111);
    QTest::newRow("half way left") << QPoint(64, 128) << QColor(32, 0, 87);
    QTest::newRow("half way on a diagonal") << QPoint(192, 64) << QColor(32, 0, 87);
}

void TestIPlot::background()
{
    QFETCH(QPoint, pixel);
    QFETCH(QColor, color);
    const QImage image =
        RectangleOutGradient(QSize(256, 256), QColor(64, 0, 64), QColor(0, 0, 111));
    const QColor got = image.pixelColor(pixel);
    // One unit a channel is allowed for rounding of the blend.
    QVERIFY2(std::abs(got.red() - color.red()) <= 1 && std::abs(got.green() - color.green()) <= 1
                 && std::abs(got.blue() - color.blue()) <= 1,
             qPrintable(got.name()));
}

// A chart that is not shown (its window hidden) draws nothing for the points that come; it draws
// them once it is shown.
void TestIPlot::hiddenChartDrawsWhenShown()
{
    QTest::qWait(TiPlot::kReplotDelayMs);   // what was due from making the chart is done
    QSignalSpy replots(m_plot->Plot(), &QCustomPlot::afterReplot);
    for (int k = 0; k < 100; ++k)
        m_plot->GetChannel(0)->AddXY(kT0 + k * kSecond, k);
    // Waits twice the longest replot delay, long enough for any scheduled replot to have run, yet
    // the hidden chart must have drawn nothing.
    QTest::qWait(2 * TiPlot::kLongestReplotDelayMs);
    QCOMPARE(replots.count(), 0);
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    QTRY_VERIFY(replots.count() >= 1);
}

// Creates the application object and runs every test slot; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestIPlot)
#include "tst_iplot.moc"
