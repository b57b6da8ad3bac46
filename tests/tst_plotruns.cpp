// The strip chart holding runs that are over: channels of a second run in the lanes of the first,
// traces moved along the time axis by an offset, points added by the thousand, a Reset that shows
// the whole run, and events drawn at their own times (markers, shaded spans, a chosen span).
#include "ChartFixture.h"

#include "chart/PlotLanes.h"
#include "chart/PlotTrace.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {
constexpr double kSecond = 1.0 / 86400.0;
const double kDay = 46000;   // a chart day

std::vector<PlotPoint> ramp(int count, double from, double value0)
{
    std::vector<PlotPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({from + i * kSecond, value0 + i});
    return points;
}
} // namespace

class TestPlotRuns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondRunSharesTheLanes();
    void offsetMovesATrace();
    void pointsByTheThousand();
    void resetShowsTheWholeRun();
    void eventsAtTheirTimes();

private:
    TiPlot *m_plot = nullptr;
};

void TestPlotRuns::init()
{
    m_plot = NewWindowChart();
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
}

void TestPlotRuns::cleanup()
{
    delete m_plot;
    m_plot = nullptr;
}

void TestPlotRuns::secondRunSharesTheLanes()
{
    for (int ch = 0; ch < 4; ++ch)
        m_plot->AddChannel(QStringLiteral("2"), m_plot->GetChannel(ch)->TitleText() + QStringLiteral(" 2"),
                           Qt::white, ch);
    m_plot->SetLanesShown(true);
    QCOMPARE(m_plot->ChannelCount(), 8);
    QCOMPARE(m_plot->Plot()->axisRectCount(), 4);   // four lanes, not eight
    for (int ch = 0; ch < 4; ++ch) {
        QCOMPARE(m_plot->ValueAxisOf(ch + 4), m_plot->ValueAxisOf(ch));
        QVERIFY(m_plot->GetChannel(ch + 4)->Trace()->valueAxis() == m_plot->ValueAxisOf(ch));
    }
    // the lane's range is the lane's: set through either channel, read through both
    m_plot->SetChannelRange(6, 0, 3000);
    QCOMPARE(m_plot->ChannelRange(2).span, 3000.0);
    // Fit takes in both runs of a lane
    m_plot->SetTrackingEnabled(false);
    m_plot->Plot()->xAxis->setRange(kDay, kDay + 60 * kSecond);
    for (const PlotPoint &p : ramp(10, kDay + kSecond, 100))
        m_plot->GetChannel(2)->AddXY(p.x, p.y);
    for (const PlotPoint &p : ramp(10, kDay + kSecond, 500))
        m_plot->GetChannel(6)->AddXY(p.x, p.y);
    m_plot->Fit();
    const AxisWindow fitted = m_plot->ChannelRange(2);
    QVERIFY2(fitted.min <= 100 && fitted.min + fitted.span >= 509,
             qPrintable(QStringLiteral("%1 + %2").arg(fitted.min).arg(fitted.span)));
    // the legend names all eight
    QCOMPARE(m_plot->Plot()->legend->itemCount(), 8);
}

void TestPlotRuns::offsetMovesATrace()
{
    m_plot->SetTrackingEnabled(false);
    TiPlotChannel *v = m_plot->GetChannel(0);
    for (const PlotPoint &p : ramp(5, 0, 10))   // run time from 0
        v->AddXY(p.x, p.y);
    QSignalSpy moved(v, &TiPlotChannel::KeyOffsetChanged);
    v->SetKeyOffset(kDay);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(v->X(2), kDay + 2 * kSecond);
    double oldest = 0, newest = 0;
    QVERIFY(m_plot->TimeRangeOfPoints(&oldest, &newest));
    QCOMPARE(oldest, kDay);
    QCOMPARE(newest, kDay + 4 * kSecond);
    // drawn, read by the cursor and fitted where the offset puts it
    m_plot->Plot()->xAxis->setRange(kDay - 5 * kSecond, kDay + 10 * kSecond);
    m_plot->Plot()->yAxis->setRange(0, 20);
    m_plot->Plot()->replot();
    const QCPAxis *time = m_plot->TimeAxisOf(0);
    const QCPAxis *value = m_plot->ValueAxisOf(0);
    const QPointF pixel(time->coordToPixel(kDay + 2 * kSecond), value->coordToPixel(12));
    const PlotReading reading = m_plot->CursorReading(pixel);
    QCOMPARE(reading.channel, 0);
    QCOMPARE(reading.x, kDay + 2 * kSecond);
    QCOMPARE(reading.y, 12.0);
    m_plot->Fit();
    QVERIFY(m_plot->YMin() <= 10 && m_plot->YMin() + m_plot->YSpan() >= 14);
    const LineView view = v->Trace()->View();
    QVERIFY(std::abs(view.key.Px(2 * kSecond) - time->coordToPixel(kDay + 2 * kSecond)) < 1e-3);
}

void TestPlotRuns::pointsByTheThousand()
{
    TiPlotChannel *a = m_plot->GetChannel(1);
    QSignalSpy added(a, &TiPlotChannel::PointsAdded);
    QSignalSpy single(a, &TiPlotChannel::PointAdded);
    std::vector<PlotPoint> points = ramp(5000, kDay, 0);
    points.insert(points.begin(), PlotPoint{kDay, std::nan("")});   // a break first: nothing to end
    points.push_back({kDay + 6000 * kSecond, std::nan("")});
    QCOMPARE(a->AddPoints(points.data(), qsizetype(points.size())), 5001);
    QCOMPARE(added.count(), 1);
    QCOMPARE(single.count(), 0);
    QCOMPARE(a->Count(), 5001);
    QVERIFY(std::isnan(a->Y(5000)));
    // tracking follows the last point kept that is a reading
    QCOMPARE(added.first().at(0).toDouble(), kDay + 6000 * kSecond);
}

void TestPlotRuns::resetShowsTheWholeRun()
{
    m_plot->SetWholeRunView(true);
    QVERIFY(!m_plot->TrackingEnabled());
    const std::vector<PlotPoint> points = ramp(3600, 0, 0);   // an hour of run time
    m_plot->GetChannel(2)->AddPoints(points.data(), qsizetype(points.size()));
    m_plot->GetChannel(2)->SetKeyOffset(kDay);
    QVERIFY(!m_plot->TrackingEnabled());
    m_plot->Reset();
    QVERIFY(!m_plot->TrackingEnabled());
    QVERIFY(m_plot->XMin() < kDay && m_plot->XMin() > kDay - 60 * kSecond);
    const double end = m_plot->XMin() + m_plot->XSpan();
    QVERIFY(end > kDay + 3599 * kSecond && end < kDay + 3660 * kSecond);
    // the lane shows every value of the window
    const AxisWindow rpm = m_plot->ChannelRange(2);
    QVERIFY(rpm.min <= 0 && rpm.min + rpm.span >= 3599);
}

void TestPlotRuns::eventsAtTheirTimes()
{
    m_plot->SetTrackingEnabled(false);
    m_plot->Plot()->xAxis->setRange(kDay, kDay + 100 * kSecond);
    m_plot->AddMarkerAt(kDay + 10 * kSecond, QStringLiteral("20"), PlotMarker::Kind::Step);
    m_plot->AddMarkerAt(kDay + 20 * kSecond, QStringLiteral("config"), PlotMarker::Kind::Note);
    m_plot->AddSpan(PlotSpan{kDay + 40 * kSecond, kDay + 60 * kSecond, QStringLiteral("away 20.0 s"),
                             PlotSpan::Kind::Gap});
    QCOMPARE(m_plot->Markers().size(), 2);
    QCOMPARE(m_plot->Markers().at(0).x, kDay + 10 * kSecond);
    QCOMPARE(m_plot->Spans().size(), 1);
    m_plot->Plot()->replot();
    const QImage shaded = m_plot->Plot()->toPixmap().toImage();
    const QCPAxis *time = m_plot->TimeAxisOf(0);
    const QRect area = m_plot->Plot()->axisRect()->rect();
    const int inside = int(time->coordToPixel(kDay + 50 * kSecond));
    const int outside = int(time->coordToPixel(kDay + 80 * kSecond));
    const int y = area.top() + area.height() / 3;
    m_plot->ClearSpans();
    m_plot->Plot()->replot();
    const QImage plain = m_plot->Plot()->toPixmap().toImage();
    QVERIFY(shaded.pixel(inside, y) != plain.pixel(inside, y));
    QCOMPARE(shaded.pixel(outside, y), plain.pixel(outside, y));
    // a chosen span is outlined
    m_plot->SetSelection(kDay + 70 * kSecond, kDay + 30 * kSecond);
    m_plot->Plot()->replot();
    const QImage chosen = m_plot->Plot()->toPixmap().toImage();
    const int edge = int(std::round(time->coordToPixel(kDay + 30 * kSecond)));
    QVERIFY(chosen.pixel(edge, y) != plain.pixel(edge, y));
    m_plot->ClearSelection();
    m_plot->Plot()->replot();
    QCOMPARE(m_plot->Plot()->toPixmap().toImage().pixel(edge, y), plain.pixel(edge, y));
}

QTEST_MAIN(TestPlotRuns)
#include "tst_plotruns.moc"
