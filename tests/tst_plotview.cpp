// Strip chart views: lanes and their ranges, the cursor and the zoom box across lanes, fitting
// and resetting, what pauses tracking (the user's pans and zooms) and what does not (points),
// redrawing at the pace of the mouse, and the view the window keeps.
#include "chart/PlotLanes.h"
#include "chart/PlotToolBar.h"
#include "chart/PlotTrace.h"
#include "chart/iPlot.h"
#include "ChartFixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kT0 = 46367.25;   // 2026-12-11 06:00
constexpr double kSpan = TiPlot::kTimeSpan;

using Tool = PlotToolBar::Tool;

// Where a zoom box in the RPM lane is begun, in a row of zoomBoxBegunAroundALane.
enum class BoxStart { Inside, GapAbove, Scale, GapBelow, AboveEveryLane };

// What the user does to the view in a row of userActionsPauseTracking.
enum class UserAction { None, Pan, WheelIn, WheelOut, ZoomIn, ZoomOut, ZoomBox, ZoomDrag, Fit };

bool SameWindow(AxisWindow a, AxisWindow b)
{
    return a.min == b.min && a.span == b.span;
}

QString Describe(AxisWindow w)
{
    return QStringLiteral("%1 + %2").arg(w.min, 0, 'g', 17).arg(w.span, 0, 'g', 17);
}

} // namespace

Q_DECLARE_METATYPE(UserAction)
Q_DECLARE_METATYPE(BoxStart)

class TestPlotView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lanesStackTheChannels();
    void channelRanges_data();
    void channelRanges();
    void cursorReadsAcrossLanes();
    void zoomBoxAcrossLanes();
    void zoomBoxBegunAroundALane_data();
    void zoomBoxBegunAroundALane();
    void userActionsPauseTracking_data();
    void userActionsPauseTracking();
    void zoomingOutKeepsPositiveRanges_data();
    void zoomingOutKeepsPositiveRanges();
    void fit_data();
    void fit();
    void resetFollowsTheNewestPoints_data();
    void resetFollowsTheNewestPoints();
    void zoomDragRedrawsAtTheNextFrame();
    void viewState();
    void viewRanges_data();
    void viewRanges();

private:
    QCPAxisRect *LaneRect(int channel) const;
    void Act(UserAction action);

    TiPlot *m_plot = nullptr;
};

void TestPlotView::init()
{
    m_plot = NewWindowChart();
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    m_plot->Plot()->replot();
}

void TestPlotView::cleanup()
{
    delete m_plot;
    m_plot = nullptr;
}

QCPAxisRect *TestPlotView::LaneRect(int channel) const
{
    return m_plot->ValueAxisOf(channel)->axisRect();
}

void TestPlotView::lanesStackTheChannels()
{
    QSignalSpy changed(m_plot, &TiPlot::LanesShownChanged);
    QAction *button = m_plot->ToolBar()->Action(Tool::Lanes);
    QVERIFY(!m_plot->LanesShown());
    QVERIFY(PressTool(m_plot, Tool::Lanes));
    QVERIFY(m_plot->LanesShown());
    QVERIFY(button->isChecked());
    QCOMPARE(changed.count(), 1);

    const QList<QCPAxisRect *> rects = m_plot->Plot()->axisRects();
    QCOMPARE(rects.size(), m_plot->ChannelCount());
    for (int i = 0; i < m_plot->ChannelCount(); ++i) {
        const TiPlotChannel *channel = m_plot->GetChannel(i);
        const QCPAxisRect *lane = rects[i];
        // in channel order, top to bottom, one above the other and lined up
        QCOMPARE(LaneRect(i), lane);
        QCOMPARE(channel->Trace()->keyAxis(), m_plot->TimeAxisOf(i));
        QCOMPARE(channel->Trace()->valueAxis(), m_plot->ValueAxisOf(i));
        QCOMPARE(m_plot->TimeAxisOf(i)->axisRect(), lane);
        QCOMPARE(m_plot->ValueAxisOf(i)->label(), channel->TitleText());
        QVERIFY(lane->rect().height() > 20);
        if (i > 0) {
            QVERIFY(lane->rect().top() > rects[i - 1]->rect().bottom());
            QCOMPARE(lane->rect().left(), rects[0]->rect().left());
            QCOMPARE(lane->rect().right(), rects[0]->rect().right());
        }
        // one time axis for all: the same range, labelled at the bottom only
        QCOMPARE(m_plot->TimeAxisOf(i)->range().lower, m_plot->XMin());
        QCOMPARE(m_plot->TimeAxisOf(i)->tickLabels(), i == m_plot->ChannelCount() - 1);
    }

    // a time range set in one lane is the time range of all
    m_plot->TimeAxisOf(1)->setRange(kT0, kT0 + kSpan);
    QCOMPARE(m_plot->XMin(), kT0);
    for (int i = 0; i < m_plot->ChannelCount(); ++i)
        QCOMPARE(m_plot->TimeAxisOf(i)->range().lower, kT0);

    m_plot->SetLanesShown(false);
    QVERIFY(!button->isChecked());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_plot->Plot()->axisRects().size(), 1);
    for (int i = 0; i < m_plot->ChannelCount(); ++i) {
        QCOMPARE(m_plot->GetChannel(i)->Trace()->valueAxis(), m_plot->Plot()->yAxis);
        QCOMPARE(m_plot->GetChannel(i)->Trace()->keyAxis(), m_plot->Plot()->xAxis);
    }
}

void TestPlotView::channelRanges_data()
{
    QTest::addColumn<QList<QPointF>>("setRange");   // of RPM, before the points
    QTest::addColumn<QList<double>>("rpm");          // values added to RPM
    QTest::addColumn<double>("volts");               // a value added to V
    QTest::addColumn<QPointF>("rpmRange");           // min, span after
    QTest::addColumn<QPointF>("sharedRange");

    using R = QList<QPointF>;
    using V = QList<double>;
    QTest::newRow("lanes start at 0 .. 10")
        << R{} << V{5} << 1.0 << QPointF(0, 10) << QPointF(0, 10);
    QTest::newRow("the meter's range")
        << R{{0, 3000}} << V{1800} << 1.0 << QPointF(0, 3000) << QPointF(0, 1800);
    QTest::newRow("a lane follows its own values only")
        << R{{0, 3000}} << V{3500, -20} << 12.0 << QPointF(-20, 3500) << QPointF(-20, 3500);
    QTest::newRow("min not below max is ignored")
        << R{{3000, 3000}, {10, 5}} << V{} << 1.0 << QPointF(0, 10) << QPointF(0, 10);
    QTest::newRow("not finite is ignored")
        << R{{0, qInf()}, {qQNaN(), 5}} << V{} << 1.0 << QPointF(0, 10) << QPointF(0, 10);
}

void TestPlotView::channelRanges()
{
    QFETCH(QList<QPointF>, setRange);
    QFETCH(QList<double>, rpm);
    QFETCH(double, volts);
    QFETCH(QPointF, rpmRange);
    QFETCH(QPointF, sharedRange);

    m_plot->SetLanesShown(true);
    for (const QPointF &r : setRange)
        m_plot->SetChannelRange(2, r.x(), r.y());
    for (const double v : rpm)
        m_plot->GetChannel(2)->AddXY(kT0, v);
    m_plot->GetChannel(0)->AddXY(kT0, volts);

    const AxisWindow lane = m_plot->ChannelRange(2);
    QCOMPARE(QPointF(lane.min, lane.span), rpmRange);
    QCOMPARE(m_plot->ValueAxisOf(2)->range().lower, lane.min);
    QCOMPARE(m_plot->ValueAxisOf(2)->range().upper, lane.min + lane.span);
    QCOMPARE(QPointF(m_plot->YMin(), m_plot->YSpan()), sharedRange);
    // the other lanes go their own way
    const AxisWindow v = m_plot->ChannelRange(0);
    QCOMPARE(QPointF(v.min, v.span), QPointF(0, std::max(10.0, volts)));
    QCOMPARE(m_plot->ChannelRange(1).span, 10.0);
    QCOMPARE(m_plot->ChannelRange(7).span, 0.0);
}

void TestPlotView::cursorReadsAcrossLanes()
{
    m_plot->SetLanesShown(true);
    TiPlotChannel *a = m_plot->GetChannel(1);
    TiPlotChannel *c = m_plot->GetChannel(3);
    a->AddXY(kT0 + kMinute, 4);
    a->AddXY(kT0 + 2 * kMinute, 6);
    c->AddXY(kT0 + 2 * kMinute, 3);
    c->AddXY(kT0 + 3 * kMinute, 7);
    m_plot->Plot()->replot();
    m_plot->SetCursorVisible(true);

    struct Probe
    {
        int channel;
        int index;
    };
    for (const Probe probe : {Probe{3, 0}, Probe{1, 1}, Probe{3, 1}, Probe{1, 0}}) {
        TiPlotChannel *channel = m_plot->GetChannel(probe.channel);
        const QPointF pixel(
            m_plot->TimeAxisOf(probe.channel)->coordToPixel(channel->X(probe.index)),
            m_plot->ValueAxisOf(probe.channel)->coordToPixel(channel->Y(probe.index)));
        SendMouse(m_plot->Plot(), QEvent::MouseMove, pixel, Qt::NoButton, Qt::NoButton);
        const PlotReading reading = m_plot->Cursor().Reading();
        QCOMPARE(reading.channel, probe.channel);
        QCOMPARE(reading.x, channel->X(probe.index));
        QCOMPARE(reading.y, channel->Y(probe.index));
    }
    // the cursor's marker sits on the point, in the lane of the channel read
    const auto *marker = m_plot->Plot()->findChild<QCPItemTracer *>();
    QVERIFY(marker);
    QCOMPARE(marker->position->valueAxis(), m_plot->ValueAxisOf(1));
    QCOMPARE(marker->clipAxisRect(), LaneRect(1));
}

// A box from the middle of lane 1 to the middle of lane 2 zooms the time axis to its width and
// those two lanes to the parts they cover; lanes 0 and 3 keep their ranges.
void TestPlotView::zoomBoxAcrossLanes()
{
    m_plot->SetLanesShown(true);
    for (int i = 0; i < m_plot->ChannelCount(); ++i)
        m_plot->GetChannel(i)->AddXY(kT0, 1);
    m_plot->Plot()->replot();
    const AxisWindow top = m_plot->ChannelRange(0);
    const AxisWindow bottom = m_plot->ChannelRange(3);

    QVERIFY(PressTool(m_plot, Tool::ZoomBox));
    const QPoint from = RectPoint(LaneRect(1), 0.25, 0.5).toPoint();
    const QPoint to = RectPoint(LaneRect(2), 0.75, 0.5).toPoint();
    const double timeFrom = m_plot->TimeAxisOf(1)->pixelToCoord(from.x());
    const double laneOneMiddle = m_plot->ValueAxisOf(1)->pixelToCoord(from.y());
    const double laneTwoMiddle = m_plot->ValueAxisOf(2)->pixelToCoord(to.y());
    Drag(m_plot->Plot(), from, to);

    QVERIFY(!m_plot->ZoomBoxActive());
    QVERIFY(!m_plot->TrackingEnabled());
    QVERIFY(std::abs(m_plot->XMin() - timeFrom) < kSpan / 500);
    QVERIFY(std::abs(m_plot->XSpan() - kSpan / 2) < kSpan / 500);
    // lane 1 from its middle down to its bottom, lane 2 from its top down to its middle
    const AxisWindow one = m_plot->ChannelRange(1);
    const AxisWindow two = m_plot->ChannelRange(2);
    QVERIFY2(std::abs(one.min - 0) < 0.3 && std::abs(one.min + one.span - laneOneMiddle) < 0.3,
             qPrintable(Describe(one)));
    QVERIFY2(std::abs(two.min - laneTwoMiddle) < 0.3 && std::abs(two.min + two.span - 10) < 0.3,
             qPrintable(Describe(two)));
    QVERIFY(SameWindow(m_plot->ChannelRange(0), top));
    QVERIFY(SameWindow(m_plot->ChannelRange(3), bottom));
}

void TestPlotView::zoomBoxBegunAroundALane_data()
{
    QTest::addColumn<BoxStart>("start");
    QTest::addColumn<bool>("zooms");

    using S = BoxStart;
    QTest::newRow("inside the lane") << S::Inside << true;
    QTest::newRow("in the gap above it, where its peaks are") << S::GapAbove << true;
    QTest::newRow("on its scale, left of its plotting area") << S::Scale << true;
    QTest::newRow("in the gap below it, dragged up") << S::GapBelow << true;
    QTest::newRow("above every lane, covering none") << S::AboveEveryLane << false;
}

// The lanes as the window shows them, the RPM lane from its meter's range; a box dragged with
// the mouse as QTest sends it, begun where the row says and let go inside the RPM lane. What
// the box covers of the plotting area is zoomed: the time axis to its width there, the RPM lane
// to the part it covers; the lanes it does not cover keep their ranges. A box that covers no
// plotting area zooms nothing and stays on.
void TestPlotView::zoomBoxBegunAroundALane()
{
    QFETCH(BoxStart, start);
    QFETCH(bool, zooms);

    m_plot->SetChannelRange(2, 0, 3000);
    m_plot->SetLanesShown(true);
    for (int k = 0; k <= 20; ++k) {
        for (int i = 0; i < m_plot->ChannelCount(); ++i)
            m_plot->GetChannel(i)->AddXY(kT0 + k * kMinute / 4, i == 2 ? 2950 - 40 * k : 5);
    }
    m_plot->Plot()->replot();
    const QRect rpm = LaneRect(2)->rect();
    const QRect above = LaneRect(1)->rect();
    const QRect below = LaneRect(3)->rect();
    QVERIFY(above.bottom() + 10 < rpm.top() && rpm.bottom() + 10 < below.top());
    const QCPAxis *time = m_plot->TimeAxisOf(2);
    const QCPAxis *value = m_plot->ValueAxisOf(2);
    const double timePx = m_plot->XSpan() / rpm.width();
    const double valuePx = m_plot->ChannelRange(2).span / rpm.height();
    const AxisWindow before{m_plot->XMin(), m_plot->XSpan()};
    const AxisWindow others[] = {m_plot->ChannelRange(0), m_plot->ChannelRange(1),
                                 m_plot->ChannelRange(3)};

    QPoint from = RectPoint(LaneRect(2), 0.3, 0.2).toPoint();
    QPoint to = RectPoint(LaneRect(2), 0.6, 0.8).toPoint();
    switch (start) {
    case BoxStart::Inside:
        break;
    case BoxStart::GapAbove:
        from.setY(rpm.top() - 8);
        break;
    case BoxStart::Scale:
        from.setX(rpm.left() - 20);
        break;
    case BoxStart::GapBelow:
        from.setY(rpm.bottom() + 8);
        to.setY(RectPoint(LaneRect(2), 0.6, 0.3).toPoint().y());
        break;
    case BoxStart::AboveEveryLane:
        from.setY(LaneRect(0)->rect().top() - 12);
        to.setY(LaneRect(0)->rect().top() - 3);
        break;
    }
    // the part of the box over the RPM lane's plotting area, as times and values
    const double left = time->pixelToCoord(std::max(from.x(), rpm.left()));
    const double right = time->pixelToCoord(to.x());
    const double high = value->pixelToCoord(std::max(std::min(from.y(), to.y()), rpm.top()));
    const double low = value->pixelToCoord(std::min(std::max(from.y(), to.y()), rpm.bottom()));

    QVERIFY(PressTool(m_plot, Tool::ZoomBox));
    MouseDrag(m_plot->Plot(), from, to);

    QCOMPARE(!m_plot->ZoomBoxActive(), zooms);
    QCOMPARE(!m_plot->TrackingEnabled(), zooms);
    if (!zooms) {
        QVERIFY(SameWindow({m_plot->XMin(), m_plot->XSpan()}, before));
        QVERIFY(SameWindow(m_plot->ChannelRange(2), AxisWindow{0, 3000}));
        return;
    }
    const QString got = Describe({m_plot->XMin(), m_plot->XSpan()}) + " / "
                        + Describe(m_plot->ChannelRange(2));
    QVERIFY2(std::abs(m_plot->XMin() - left) < 1.5 * timePx, qPrintable(got));
    QVERIFY2(std::abs(m_plot->XMin() + m_plot->XSpan() - right) < 1.5 * timePx, qPrintable(got));
    const AxisWindow lane = m_plot->ChannelRange(2);
    QVERIFY2(std::abs(lane.min - low) < 1.5 * valuePx, qPrintable(got));
    QVERIFY2(std::abs(lane.min + lane.span - high) < 1.5 * valuePx, qPrintable(got));
    QCOMPARE(value->range().lower, lane.min);
    for (const int i : {0, 1, 3})
        QVERIFY(SameWindow(m_plot->ChannelRange(i), others[i == 3 ? 2 : i]));
    for (int i = 0; i < m_plot->ChannelCount(); ++i)
        QCOMPARE(m_plot->TimeAxisOf(i)->range().lower, m_plot->XMin());
}

void TestPlotView::Act(UserAction action)
{
    QWidget *plot = m_plot->Plot();
    const QPointF middle = RectPoint(m_plot->Plot()->axisRect(), 0.5, 0.5);
    switch (action) {
    case UserAction::None:
        break;
    case UserAction::Pan:
        Drag(plot, middle, middle + QPointF(-120, 30));
        break;
    case UserAction::WheelIn:
        Wheel(plot, middle, 1);
        break;
    case UserAction::WheelOut:
        Wheel(plot, middle, -1);
        break;
    case UserAction::ZoomIn:
        QVERIFY(PressTool(m_plot, Tool::ZoomIn));
        break;
    case UserAction::ZoomOut:
        QVERIFY(PressTool(m_plot, Tool::ZoomOut));
        break;
    case UserAction::ZoomBox:
        QVERIFY(PressTool(m_plot, Tool::ZoomBox));
        Drag(plot, RectPoint(m_plot->Plot()->axisRect(), 0.2, 0.2),
             RectPoint(m_plot->Plot()->axisRect(), 0.6, 0.7));
        break;
    case UserAction::ZoomDrag:
        m_plot->SetAxesMode(TiPlot::AxesMode::Zoom);
        Drag(plot, middle, middle + QPointF(60, -40));
        break;
    case UserAction::Fit:
        QVERIFY(PressTool(m_plot, Tool::Fit));
        break;
    }
}

void TestPlotView::userActionsPauseTracking_data()
{
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<bool>("lanes");
    QTest::addColumn<bool>("pauses");

    using A = UserAction;
    QTest::newRow("points alone") << A::None << false << false;
    QTest::newRow("pan") << A::Pan << false << true;
    QTest::newRow("pan in a lane") << A::Pan << true << true;
    QTest::newRow("wheel in") << A::WheelIn << false << true;
    QTest::newRow("wheel out in a lane") << A::WheelOut << true << true;
    QTest::newRow("zoom in button follows on") << A::ZoomIn << false << false;
    QTest::newRow("zoom out button, lanes, follows on") << A::ZoomOut << true << false;
    QTest::newRow("zoom box") << A::ZoomBox << false << true;
    QTest::newRow("zoom-mode drag") << A::ZoomDrag << false << true;
    QTest::newRow("zoom-mode drag in a lane") << A::ZoomDrag << true << true;
    QTest::newRow("fit") << A::Fit << false << true;
}

// After the user's pan or zoom, points no longer move the axes: nothing the user did is undone.
// Resume follows the newest points again. Zooming in or out by the tool bar keeps the newest
// points in view and the following on (zoomOutAndIn in tst_plottools).
void TestPlotView::userActionsPauseTracking()
{
    QFETCH(UserAction, action);
    QFETCH(bool, lanes);
    QFETCH(bool, pauses);

    m_plot->SetLanesShown(lanes);
    TiPlotChannel *r = m_plot->GetChannel(2);
    r->AddXY(kT0, 5);
    r->AddXY(kT0 + kMinute, 8);
    m_plot->Plot()->replot();
    Act(action);

    QCOMPARE(!m_plot->TrackingEnabled(), pauses);
    QCOMPARE(m_plot->ToolBar()->Action(Tool::Tracking)->isChecked(), pauses);
    const AxisWindow time{m_plot->XMin(), m_plot->XSpan()};
    const AxisWindow value{m_plot->YMin(), m_plot->YSpan()};
    const AxisWindow lane = m_plot->ChannelRange(2);

    // points never pause tracking, and while paused they move nothing
    r->AddXY(kT0 + 30 * kMinute, 1500);
    QCOMPARE(!m_plot->TrackingEnabled(), pauses);
    QCOMPARE(SameWindow({m_plot->XMin(), m_plot->XSpan()}, time), pauses);
    QCOMPARE(SameWindow({m_plot->YMin(), m_plot->YSpan()}, value), pauses);
    QCOMPARE(SameWindow(m_plot->ChannelRange(2), lane), pauses);
    if (!pauses)
        return;
    QVERIFY(PressTool(m_plot, Tool::Tracking));   // resume
    r->AddXY(kT0 + 31 * kMinute, 1600);
    QCOMPARE(m_plot->XMin(), kT0 + 31 * kMinute - m_plot->XSpan());
    QVERIFY(m_plot->ChannelRange(2).min + m_plot->ChannelRange(2).span >= 1600);
}

void TestPlotView::zoomingOutKeepsPositiveRanges_data()
{
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<double>("value");   // of the one point: 1 gives 0 .. 10, -1 gives -1 .. 9
    QTest::addColumn<double>("bottom");  // of the value range after

    using A = UserAction;
    QTest::newRow("button") << A::ZoomOut << 1.0 << 0.0;
    QTest::newRow("wheel") << A::WheelOut << 1.0 << 0.0;
    QTest::newRow("button, range below zero already") << A::ZoomOut << -1.0 << -6.0;
}

// Zooming out never takes rpm or volts that were not negative below zero.
void TestPlotView::zoomingOutKeepsPositiveRanges()
{
    QFETCH(UserAction, action);
    QFETCH(double, value);
    QFETCH(double, bottom);

    m_plot->GetChannel(2)->AddXY(kT0, value);
    const double span = m_plot->YSpan();
    Act(action);
    QVERIFY(m_plot->YSpan() > span);
    QVERIFY2(std::abs(m_plot->YMin() - bottom) < 1e-9, qPrintable(QString::number(m_plot->YMin())));
    QCOMPARE(m_plot->Plot()->yAxis->range().lower, m_plot->YMin());
}

void TestPlotView::fit_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

// Values in view: V 11 .. 13, RPM 1700 .. 1900, C 40 .. 49; an RPM spike of 5000 before the
// window does not count, and A has nothing in view.
void TestPlotView::fit()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    m_plot->GetChannel(2)->AddXY(kT0 - kMinute, 5000);
    m_plot->GetChannel(1)->AddXY(kT0 - kMinute, 3);
    for (int k = 0; k <= 10; ++k) {
        m_plot->GetChannel(0)->AddXY(kT0 + k * kMinute / 2, 11 + (k % 3));
        m_plot->GetChannel(2)->AddXY(kT0 + k * kMinute / 2, 1700 + 20 * k);
        m_plot->GetChannel(3)->AddXY(kT0 + k * kMinute / 2, 40 + 0.9 * k);
    }
    m_plot->Plot()->xAxis->setRange(kT0, kT0 + kSpan);
    const AxisWindow amps = m_plot->ChannelRange(1);
    QVERIFY(PressTool(m_plot, Tool::Fit));

    QVERIFY(!m_plot->TrackingEnabled());
    if (!lanes) {
        const AxisWindow want = FitValueRange(11, 1900);
        QVERIFY(SameWindow({m_plot->YMin(), m_plot->YSpan()}, want));
        return;
    }
    QVERIFY2(SameWindow(m_plot->ChannelRange(0), FitValueRange(11, 13)),
             qPrintable(Describe(m_plot->ChannelRange(0))));
    QVERIFY(SameWindow(m_plot->ChannelRange(2), FitValueRange(1700, 1900)));
    QVERIFY(SameWindow(m_plot->ChannelRange(3), FitValueRange(40, 49)));
    QVERIFY(SameWindow(m_plot->ChannelRange(1), amps));
    QCOMPARE(m_plot->ValueAxisOf(2)->range().lower, FitValueRange(1700, 1900).min);
}

void TestPlotView::resetFollowsTheNewestPoints_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

// After a zoom far out and a pause: the ten minutes up to the newest point, ranges as they
// started grown by the values in those ten minutes (1800, 14 and -50; not the spike of 9000
// long before), tracking on.
void TestPlotView::resetFollowsTheNewestPoints()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    m_plot->SetChannelRange(2, 0, 3000);
    TiPlotChannel *r = m_plot->GetChannel(2);
    TiPlotChannel *v = m_plot->GetChannel(0);
    r->AddXY(kT0, 9000);
    r->AddXY(kT0 + 20 * kMinute, 1800);
    v->AddXY(kT0 + 25 * kMinute, 14);
    r->AddXY(kT0 + 26 * kMinute, -50);
    const double newest = kT0 + 26 * kMinute;
    for (int k = 0; k < 3; ++k)
        QVERIFY(PressTool(m_plot, Tool::ZoomOut));
    QVERIFY(PressTool(m_plot, Tool::Tracking));   // pause
    QVERIFY(!m_plot->TrackingEnabled());

    QVERIFY(PressTool(m_plot, Tool::Reset));
    QVERIFY(m_plot->TrackingEnabled());
    QVERIFY(!m_plot->ToolBar()->Action(Tool::Tracking)->isChecked());
    QCOMPARE(m_plot->XMin(), newest - kSpan);
    QCOMPARE(m_plot->XSpan(), kSpan);
    QVERIFY(SameWindow({m_plot->YMin(), m_plot->YSpan()}, GrownValueRange({0, 10}, -50, 1800)));
    QVERIFY(SameWindow(m_plot->ChannelRange(2), GrownValueRange({0, 3000}, -50, 1800)));
    QVERIFY(SameWindow(m_plot->ChannelRange(0), GrownValueRange({0, 10}, 14, 14)));
    QVERIFY(SameWindow(m_plot->ChannelRange(1), AxisWindow{0, 10}));
    // and the window follows the next point
    r->AddXY(newest + 2 * kMinute, 5);
    QCOMPARE(m_plot->XMin(), newest + 2 * kMinute - kSpan);
}

// A drag in zoom mode is drawn at the next frame the event loop gives, not when the replot
// for new points is due.
void TestPlotView::zoomDragRedrawsAtTheNextFrame()
{
    QTest::qWait(3 * TiPlot::kReplotDelayMs);   // the replot due for the new channels is done
    m_plot->SetAxesMode(TiPlot::AxesMode::Zoom);
    QSignalSpy replots(m_plot->Plot(), &QCustomPlot::afterReplot);
    const QPointF press = RectPoint(m_plot->Plot()->axisRect(), 0.5, 0.5);
    SendMouse(m_plot->Plot(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 3; ++step) {
        SendMouse(m_plot->Plot(), QEvent::MouseMove, press + QPointF(10 * step, 0), Qt::NoButton,
                  Qt::LeftButton);
        QCOMPARE(replots.count(), step - 1);   // coalesced: not drawn inside the event
        QCoreApplication::processEvents();
        QCOMPARE(replots.count(), step);
    }
    SendMouse(m_plot->Plot(), QEvent::MouseButtonRelease, press + QPointF(30, 0), Qt::LeftButton,
              Qt::NoButton);
}

void TestPlotView::viewState()
{
    QCOMPARE(m_plot->View(), TiPlot::ViewState{});
    const TiPlot::ViewState chosen{true, TiPlot::AxesMode::Zoom, true};
    m_plot->SetView(chosen);
    QCOMPARE(m_plot->View(), chosen);
    QVERIFY(m_plot->LanesShown());
    QCOMPARE(m_plot->Mode(), TiPlot::AxesMode::Zoom);
    QVERIFY(m_plot->CursorVisible());
    const PlotToolBar *bar = m_plot->ToolBar();
    QVERIFY(bar->Action(Tool::Lanes)->isChecked());
    QVERIFY(bar->Action(Tool::ZoomMode)->isChecked());
    QVERIFY(bar->Action(Tool::Cursor)->isChecked());

    // the buttons change it too
    QVERIFY(PressTool(m_plot, Tool::Lanes));
    QVERIFY(PressTool(m_plot, Tool::ScrollMode));
    QCOMPARE(m_plot->View(), (TiPlot::ViewState{false, TiPlot::AxesMode::Scroll, true}));
    m_plot->SetView(TiPlot::ViewState{});
    QCOMPARE(m_plot->View(), TiPlot::ViewState{});
    QVERIFY(!bar->Action(Tool::Cursor)->isChecked());
}

void TestPlotView::viewRanges_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QPointF>("range");   // min, span
    QTest::addColumn<QPointF>("args");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("result");

    const double n = 0;
    QTest::newRow("fit: 5 % either side") << "fit" << QPointF() << QPointF(100, 200) << n
                                          << QPointF(95, 110);
    QTest::newRow("fit: not below zero when no value is")
        << "fit" << QPointF() << QPointF(2, 100) << n << QPointF(0, 104.9);
    QTest::newRow("fit: below zero when a value is")
        << "fit" << QPointF() << QPointF(-10, 10) << n << QPointF(-11, 22);
    QTest::newRow("fit: one value, a fifth of it")
        << "fit" << QPointF() << QPointF(1800, 1800) << n << QPointF(1620, 360);
    QTest::newRow("fit: zero alone") << "fit" << QPointF() << QPointF(0, 0) << n
                                     << QPointF(0, 0.5);
    QTest::newRow("zoom out about the centre")
        << "zoom" << QPointF(-4, 10) << QPointF(1, 0) << 2.0 << QPointF(-9, 20);
    QTest::newRow("zoom out stops at zero")
        << "zoom" << QPointF(0, 2000) << QPointF(1000, 0) << 2.0 << QPointF(0, 4000);
    QTest::newRow("zoom in may start above zero")
        << "zoom" << QPointF(0, 2000) << QPointF(1000, 0) << 0.5 << QPointF(500, 1000);
    QTest::newRow("following: newest at the right edge keeps the right end")
        << "follow" << QPointF(100, 10) << QPointF(110, 0) << 0.5 << QPointF(105, 5);
    QTest::newRow("following: zoom out keeps the right end")
        << "follow" << QPointF(100, 10) << QPointF(110, 0) << 2.0 << QPointF(90, 20);
    QTest::newRow("following, early: the newest keeps its place inside")
        << "follow" << QPointF(100, 10) << QPointF(102, 0) << 0.5 << QPointF(101, 5);
    QTest::newRow("following, no point yet: the right end")
        << "follow" << QPointF(100, 10) << QPointF(qQNaN(), 0) << 0.5 << QPointF(105, 5);
    QTest::newRow("following, newest beyond the window: the right end")
        << "follow" << QPointF(100, 10) << QPointF(130, 0) << 0.5 << QPointF(105, 5);
    QTest::newRow("grown: low then high both held")
        << "grow" << QPointF(0, 10) << QPointF(-5, 1500) << n << QPointF(-5, 1505);
    QTest::newRow("grown: inside leaves it")
        << "grow" << QPointF(0, 10) << QPointF(2, 8) << n << QPointF(0, 10);
}

void TestPlotView::viewRanges()
{
    QFETCH(QString, function);
    QFETCH(QPointF, range);
    QFETCH(QPointF, args);
    QFETCH(double, factor);
    QFETCH(QPointF, result);

    const AxisWindow window{range.x(), range.y()};
    AxisWindow got{0, 0};
    if (function == "fit")
        got = FitValueRange(args.x(), args.y());
    else if (function == "zoom")
        got = ZoomedValueRange(window, args.x(), factor);
    else if (function == "follow")
        got = FollowingZoomWindow(window, args.x(), factor);
    else
        got = GrownValueRange(window, args.x(), args.y());
    QVERIFY2(std::abs(got.min - result.x()) < 1e-9 && std::abs(got.span - result.y()) < 1e-9,
             qPrintable(Describe(got)));
}

QTEST_MAIN(TestPlotView)
#include "tst_plotview.moc"
