// Strip chart tools: the legend, the tool bar's buttons (tracking, mouse modes, zooming, zoom box,
// data cursor, copy, pictures) and their shortcuts, the mouse actions on the plotting area and
// the cursor's reading.
#include "chart/PlotCursor.h"
#include "chart/PlotToolBar.h"
#include "chart/PlotTrace.h"
#include "chart/iPlot.h"
#include "ChartFixture.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <random>

namespace {

// A day has 1440 minutes, so times here are in days and this is one minute.
constexpr double kMinute = 1.0 / 1440.0;
constexpr double kT0 = 46367.25;   // 2026-12-11 06:00
// Pixels of the plotting area are whole numbers; a zoom box is one pixel wider than dragged.
constexpr double kPixelTolerance = 1.5;
// A span read back from an axis at day 46367 carries its rounding, some 1e-12 days.
constexpr double kSpanTolerance = 1e-9;

using Tool = PlotToolBar::Tool;

// Compared with QCOMPARE against the names of the tool bar's actions, so the order must match the
// order of the buttons, with separators skipped.
const QStringList kButtonNames{
    "RecordButton",   "TrackingButton", "ScrollModeButton", "ZoomModeButton", "ZoomOutButton",
    "ZoomInButton",   "ZoomBoxButton",  "FitButton",        "ResetButton",    "LanesButton",
    "CursorButton",   "CopyButton",     "SaveDataButton",   "SavePictureButton"};

} // namespace

// init gives each test a new chart window and cleanup deletes it, so no state carries over from
// one test to the next.
class TestPlotTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void legendNamesEachChannelOutsideTheArea_data();
    void legendNamesEachChannelOutsideTheArea();
    void legendMarksChannelsNotEnabled();
    void toolBarHoldsTheChartTools();
    void shortcuts_data();
    void shortcuts();
    void pauseStopsTrackingResumeRestoresIt();
    void zoomOutAndIn_data();
    void zoomOutAndIn();
    void mouseDrag_data();
    void mouseDrag();
    void zoomBoxZoomsToRectangleOnce();
    void cursorShownAndHiddenByItsButton();
    void cursorReadsNearestPoint_data();
    void cursorReadsNearestPoint();
    void cursorText_data();
    void cursorText();
    void nearestPointMatchesEveryPoint_data();
    void nearestPointMatchesEveryPoint();
    void copyPutsChartOnClipboard();
    void savePicture_data();
    void savePicture();

private:
    // A QVERIFY that fails inside a helper returns only from the helper; the failure is recorded,
    // but the calling test goes on.
    void Press(Tool tool);
    // Pixel maps data coordinates to widget pixels through the chart's main x and y axes, and
    // Coord is its inverse; both depend on the layout that the last replot computed.
    QPointF Pixel(double x, double y) const;
    QPointF Coord(QPointF pixel) const;
    // A point of the plotting area at fractions of its width and height from its top left.
    QPointF AreaPoint(double fx, double fy) const;

    // Owned by the test: created in init and deleted in cleanup.
    TiPlot *m_plot = nullptr;
};

void TestPlotTools::init()
{
    m_plot = NewWindowChart();
    m_plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_plot));
    // A replot after the window is exposed lays out the axis rects, so the pixel conversions in
    // the tests use the real geometry.
    m_plot->Plot()->replot();
}

void TestPlotTools::cleanup()
{
    delete m_plot;
    m_plot = nullptr;
}

void TestPlotTools::Press(Tool tool)
{
    QVERIFY(PressTool(m_plot, tool));
}

QPointF TestPlotTools::Pixel(double x, double y) const
{
    return {m_plot->Plot()->xAxis->coordToPixel(x), m_plot->Plot()->yAxis->coordToPixel(y)};
}

QPointF TestPlotTools::Coord(QPointF pixel) const
{
    return {m_plot->Plot()->xAxis->pixelToCoord(pixel.x()),
            m_plot->Plot()->yAxis->pixelToCoord(pixel.y())};
}

QPointF TestPlotTools::AreaPoint(double fx, double fy) const
{
    return RectPoint(m_plot->Plot()->axisRect(), fx, fy);
}

void TestPlotTools::legendNamesEachChannelOutsideTheArea_data()
{
    QTest::addColumn<bool>("lanes");
    QTest::newRow("shared axis") << false;
    QTest::newRow("lanes") << true;
}

void TestPlotTools::legendNamesEachChannelOutsideTheArea()
{
    QFETCH(bool, lanes);
    m_plot->SetLanesShown(lanes);
    m_plot->Plot()->replot();

    const QCPLegend *legend = m_plot->Plot()->legend;
    QVERIFY(legend->visible());
    // one row: a line sample and the title of each channel, nothing else
    QCOMPARE(legend->itemCount(), 4);
    QCOMPARE(legend->rowCount(), 1);
    for (int i = 0; i < m_plot->ChannelCount(); ++i) {
        const TiPlotChannel *channel = m_plot->GetChannel(i);
        // The legend items are taken to be in channel order, item i for channel i.
        auto *item = qobject_cast<QCPPlottableLegendItem *>(legend->item(i));
        QVERIFY(item);
        QCOMPARE(item->plottable(), channel->Trace());
        QCOMPARE(item->plottable()->name(), channel->TitleText());
        QCOMPARE(item->plottable()->pen().color(), channel->Color());
        QCOMPARE(item->textColor(), QColor(Qt::white));
        QVERIFY(!item->font().strikeOut());
        QCOMPARE(m_plot->ToolTipAt(item->outerRect().center()), channel->TitleText());
    }

    // above the plotting area, at the right, never over the data
    const QRect box = legend->outerRect();
    const QList<QCPAxisRect *> rects = m_plot->Plot()->axisRects();
    // Lanes mode gives one axis rect for each lane, four here; the shared axis gives one.
    QCOMPARE(rects.size(), lanes ? 4 : 1);
    for (const QCPAxisRect *rect : rects) {
        QVERIFY(!box.intersects(rect->rect()));
        QVERIFY(box.bottom() < rect->rect().top());
    }
    // The legend's right edge must be within a quarter of its own width of the widget's right
    // side, and its left edge past the middle, so it sits at the right.
    QVERIFY(m_plot->Plot()->width() - box.right() < box.width() / 4);
    QVERIFY(box.left() > m_plot->Plot()->width() / 2);
    // Only the legend gives tool tips; the middle of the plotting area has none.
    QVERIFY(m_plot->ToolTipAt(rects.first()->rect().center()).isEmpty());
}

void TestPlotTools::legendMarksChannelsNotEnabled()
{
    m_plot->Plot()->replot();
    const QCPLegend *legend = m_plot->Plot()->legend;
    // Item 1 is channel 1, titled "A", and item 0 is channel 0, titled "V", as the tool tips below
    // show.
    auto *amps = qobject_cast<QCPPlottableLegendItem *>(legend->item(1));
    auto *volts = qobject_cast<QCPPlottableLegendItem *>(legend->item(0));
    QVERIFY(m_plot->ChannelEnabled(1));

    m_plot->SetChannelEnabled(1, false);
    QVERIFY(!m_plot->ChannelEnabled(1));
    QVERIFY(amps->font().strikeOut());
    // A disabled channel's text is drawn partly transparent as well as struck out.
    QVERIFY(amps->textColor().alpha() < 255);
    QVERIFY(m_plot->GetChannel(1)->Trace()->LegendDimmed());
    const QString tip = m_plot->ToolTipAt(amps->outerRect().center());
    QVERIFY2(tip.startsWith("A") && tip.contains("Enable is off"), qPrintable(tip));
    // the others stay as they were
    QVERIFY(!volts->font().strikeOut());
    QCOMPARE(m_plot->ToolTipAt(volts->outerRect().center()), QString("V"));

    m_plot->SetChannelEnabled(1, true);
    QVERIFY(!amps->font().strikeOut());
    QCOMPARE(amps->textColor(), QColor(Qt::white));
    QVERIFY(!m_plot->GetChannel(1)->Trace()->LegendDimmed());
    // An index with no channel reads as not enabled.
    QVERIFY(!m_plot->ChannelEnabled(9));
}

void TestPlotTools::toolBarHoldsTheChartTools()
{
    const PlotToolBar *bar = m_plot->ToolBar();
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QVERIFY(bar->geometry().bottom() < m_plot->Plot()->geometry().top());

    QStringList names;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        names.append(action->objectName());
        // Each action has a QToolButton with the same object name, so the buttons can be found by
        // name.
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        QVERIFY(button);
        QCOMPARE(button->objectName(), action->objectName());
        QVERIFY(!action->icon().isNull());
        QVERIFY(!action->toolTip().isEmpty());
        // nothing to edit the chart's objects or print it with
        const QString words = (action->text() + ' ' + action->toolTip()).toLower();
        // Lower-casing both the text and the tool tip catches a banned word in any case, and
        // "propert" matches "property" and "properties".
        for (const char *banned : {"edit", "propert", "print"})
            QVERIFY2(!words.contains(banned), qPrintable(words));
        // a shortcut is window-wide and its tool tip names it
        if (!action->shortcut().isEmpty()) {
            // A window-wide context makes the shortcut fire wherever the focus is in the window,
            // not only on the tool bar.
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
            QVERIFY2(action->toolTip().contains(action->shortcut().toString()),
                     qPrintable(action->toolTip()));
        }
    }
    QCOMPARE(names, kButtonNames);

    const QList<Tool> checkable{Tool::Record,  Tool::Tracking, Tool::ScrollMode, Tool::ZoomMode,
                                Tool::ZoomBox, Tool::Lanes,    Tool::Cursor};
    // Tool values 0..kToolCount-1 cover every tool, so this also checks that the action tools
    // (zoom, fit, copy, save) are not checkable.
    for (int i = 0; i < PlotToolBar::kToolCount; ++i)
        QCOMPARE(bar->Action(Tool(i))->isCheckable(), checkable.contains(Tool(i)));

    // at start: scroll mode, tracking on, no zoom box, no cursor
    QVERIFY(bar->Action(Tool::ScrollMode)->isChecked());
    QVERIFY(!bar->Action(Tool::ZoomMode)->isChecked());
    // The tracking button is checked while paused, as the next test shows, so unchecked here means
    // tracking is on.
    QVERIFY(!bar->Action(Tool::Tracking)->isChecked());
    QVERIFY(!bar->Action(Tool::ZoomBox)->isChecked());
    QVERIFY(!bar->Action(Tool::Lanes)->isChecked());
    QVERIFY(!bar->Action(Tool::Record)->isChecked());
    QCOMPARE(m_plot->Mode(), TiPlot::AxesMode::Scroll);
    // Scroll mode allows both dragging and wheel zoom; zoom mode, checked below, keeps only zoom.
    QCOMPARE(m_plot->Plot()->interactions(), QCP::iRangeDrag | QCP::iRangeZoom);
    QCOMPARE(m_plot->Plot()->selectionRectMode(), QCP::srmNone);

    // the mode buttons are exclusive and the chart follows them both ways
    Press(Tool::ZoomMode);
    QCOMPARE(m_plot->Mode(), TiPlot::AxesMode::Zoom);
    QVERIFY(!bar->Action(Tool::ScrollMode)->isChecked());
    QCOMPARE(m_plot->Plot()->interactions(), QCP::Interactions(QCP::iRangeZoom));
    // A mode set from code must update the checked buttons as well.
    m_plot->SetAxesMode(TiPlot::AxesMode::Scroll);
    QVERIFY(bar->Action(Tool::ScrollMode)->isChecked());
    QVERIFY(!bar->Action(Tool::ZoomMode)->isChecked());
}

void TestPlotTools::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("tool");

    QTest::newRow("Ctrl+R records") << int(Qt::Key_R) << int(Tool::Record);
    QTest::newRow("Ctrl+F fits") << int(Qt::Key_F) << int(Tool::Fit);
    QTest::newRow("Ctrl+0 resets") << int(Qt::Key_0) << int(Tool::Reset);
    QTest::newRow("Ctrl+L shows lanes") << int(Qt::Key_L) << int(Tool::Lanes);
}

// The key pressed anywhere in the window triggers the tool's action.
void TestPlotTools::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, tool);
    // A window-wide shortcut fires only in the active window, so the window is activated and the
    // test waits for it before the key goes in.
    m_plot->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_plot));
    QSignalSpy triggered(m_plot->ToolBar()->Action(Tool(tool)), &QAction::triggered);
    m_plot->Plot()->setFocus();
    QTest::keyClick(m_plot->Plot(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    // Lanes is checkable, so the one trigger must also have turned it on.
    if (Tool(tool) == Tool::Lanes)
        QVERIFY(m_plot->LanesShown());
}

void TestPlotTools::pauseStopsTrackingResumeRestoresIt()
{
    QAction *tracking = m_plot->ToolBar()->Action(Tool::Tracking);
    TiPlotChannel *v = m_plot->GetChannel(0);
    v->AddXY(kT0, 1);
    // The first point sets the window's start at its own time.
    QCOMPARE(m_plot->XMin(), kT0);

    Press(Tool::Tracking);
    QVERIFY(!m_plot->TrackingEnabled());
    QVERIFY(tracking->isChecked());
    QVERIFY(tracking->toolTip().contains("Resume"));
    v->AddXY(kT0 + 30 * kMinute, 1500);
    QCOMPARE(m_plot->XMin(), kT0);
    // While paused, a point 30 minutes later with value 1500 moves neither the window nor the
    // value span of 10.
    QCOMPARE(m_plot->YSpan(), 10.0);

    // resuming moves nothing; the next point applies the rules
    Press(Tool::Tracking);
    QVERIFY(m_plot->TrackingEnabled());
    QVERIFY(!tracking->isChecked());
    QVERIFY(tracking->toolTip().contains("Pause"));
    QCOMPARE(m_plot->XMin(), kT0);
    v->AddXY(kT0 + 31 * kMinute, 2000);
    // The first point after resuming puts the newest time at the right edge: start = newest -
    // kTimeSpan. The value span grows to 2000.
    QCOMPARE(m_plot->XMin(), kT0 + 31 * kMinute - TiPlot::kTimeSpan);
    QCOMPARE(m_plot->YSpan(), 2000.0);

    // pausing from code shows on the button
    m_plot->SetTrackingEnabled(false);
    QVERIFY(tracking->isChecked());
}

void TestPlotTools::zoomOutAndIn_data()
{
    QTest::addColumn<QList<int>>("presses");   // Tool values
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("following");
    QTest::addColumn<int>("minutes");   // from the first point to the newest

    // The Tool values are stored as ints so that a QList<int> column can hold a sequence of
    // presses.
    const int out = int(Tool::ZoomOut);
    const int in = int(Tool::ZoomIn);
    // paused: about the middle of the time window
    QTest::newRow("paused: out") << QList<int>{out} << 2.0 << false << 0;
    QTest::newRow("paused: in") << QList<int>{in} << 0.5 << false << 0;
    QTest::newRow("paused: out twice") << QList<int>{out, out} << 4.0 << false << 11;
    QTest::newRow("paused: out then in") << QList<int>{out, in} << 1.0 << false << 0;
    // following: about the newest point, at the right edge once the window has scrolled
    QTest::newRow("following: in, newest at the right edge")
        << QList<int>{in} << 0.5 << true << 11;
    QTest::newRow("following: out twice, newest at the right edge")
        << QList<int>{out, out} << 4.0 << true << 11;
    QTest::newRow("following: in, newest still at the left edge")
        << QList<int>{in} << 0.5 << true << 0;
    // Two presses in give 0.5 * 0.5 = 0.25.
    QTest::newRow("following: in twice, newest inside the window")
        << QList<int>{in, in} << 0.25 << true << 4;
}

// Both scale every axis by the factor; the value axes about their middles. The time window
// scales about its middle while paused; while following, the newest point keeps its place, stays
// in view, and the window follows on from there.
void TestPlotTools::zoomOutAndIn()
{
    QFETCH(QList<int>, presses);
    QFETCH(double, factor);
    QFETCH(bool, following);
    QFETCH(int, minutes);

    TiPlotChannel *a = m_plot->GetChannel(1);
    a->AddXY(kT0, -4);   // value range -4 .. 6, centre 1
    // With minutes 0 there is only the first point, so newest is that point's time.
    const double newest = kT0 + minutes * kMinute;
    if (minutes > 0)
        a->AddXY(newest, 0);
    if (!following)
        Press(Tool::Tracking);
    const double xCentre = m_plot->XMin() + m_plot->XSpan() / 2;
    // newestAt is the fraction of the window width where the newest point sits before zooming;
    // while following it must stay the same.
    const double newestAt = (newest - m_plot->XMin()) / m_plot->XSpan();
    const double yCentre = m_plot->YMin() + m_plot->YSpan() / 2;
    const double xSpan = m_plot->XSpan();
    const double ySpan = m_plot->YSpan();
    for (const int tool : presses)
        Press(Tool(tool));

    QCOMPARE(m_plot->TrackingEnabled(), following);
    QCOMPARE(m_plot->XSpan(), xSpan * factor);
    QCOMPARE(m_plot->YSpan(), ySpan * factor);
    QCOMPARE(m_plot->YMin() + m_plot->YSpan() / 2, yCentre);
    // The axis range is read back with a tolerance while XSpan is compared directly, because
    // reading a span back from an axis carries rounding.
    QVERIFY(std::abs(m_plot->Plot()->xAxis->range().size() - xSpan * factor) < kSpanTolerance);
    QCOMPARE(m_plot->Plot()->yAxis->range().center(), yCentre);
    if (!following) {
        QCOMPARE(m_plot->XMin() + m_plot->XSpan() / 2, xCentre);
        return;
    }
    const double at = (newest - m_plot->XMin()) / m_plot->XSpan();
    QVERIFY2(std::abs(at - newestAt) < 1e-6, qPrintable(QString("%1 -> %2").arg(newestAt).arg(at)));
    QCOMPARE(m_plot->Plot()->xAxis->range().lower, m_plot->XMin());
    // and the window follows the next point at its new span
    const double next = newest + m_plot->XSpan() * 1.5;
    a->AddXY(next, 1);
    QCOMPARE(m_plot->XMin(), next - m_plot->XSpan());
    QCOMPARE(m_plot->XSpan(), xSpan * factor);
}

void TestPlotTools::mouseDrag_data()
{
    QTest::addColumn<TiPlot::AxesMode>("mode");
    QTest::addColumn<QPointF>("from");   // fractions of the plotting area
    QTest::addColumn<QPointF>("dragPx");
    QTest::addColumn<QPointF>("pinnedMovePx");   // how far the coordinates pressed move
    // The rows fit a factor of 2 for each 100 pixels: right 100 gives 0.5, left 200 gives 4, up
    // 100 gives 0.5, and down 50 gives sqrt(2).
    QTest::addColumn<double>("xFactor");
    QTest::addColumn<double>("yFactor");
    QTest::addColumn<double>("value");   // of the one point, which sets the value range

    // a value of 1 gives the range 0 .. 10, -1 gives -1 .. 9
    using M = TiPlot::AxesMode;
    // In scroll mode the coordinates under the press move with the mouse by the whole drag; in
    // zoom mode they stay under the press.
    QTest::newRow("scroll mode moves both axes with the mouse")
        << M::Scroll << QPointF(0.5, 0.5) << QPointF(-150, 60) << QPointF(-150, 60) << 1.0 << 1.0
        << 1.0;
    QTest::newRow("zoom mode: right and up zoom in about the press")
        << M::Zoom << QPointF(0.3, 0.6) << QPointF(100, -100) << QPointF(0, 0) << 0.5 << 0.5
        << 1.0;
    QTest::newRow("zoom mode: left and down zoom out")
        << M::Zoom << QPointF(0.7, 0.2) << QPointF(-200, 50) << QPointF(0, 0) << 4.0
        << std::sqrt(2.0) << -1.0;
    // A press just left of the plotting area (fraction -0.02) must leave both spans and the pinned
    // point unchanged.
    QTest::newRow("zoom mode: outside the plotting area nothing")
        << M::Zoom << QPointF(-0.02, 0.5) << QPointF(100, -100) << QPointF(0, 0) << 1.0
        << 1.0 << 1.0;
}

void TestPlotTools::mouseDrag()
{
    QFETCH(TiPlot::AxesMode, mode);
    QFETCH(QPointF, from);
    QFETCH(QPointF, dragPx);
    QFETCH(QPointF, pinnedMovePx);
    QFETCH(double, xFactor);
    QFETCH(double, yFactor);
    QFETCH(double, value);

    m_plot->GetChannel(0)->AddXY(kT0, value);
    m_plot->Plot()->replot();
    m_plot->SetAxesMode(mode);
    const double xSpan = m_plot->XSpan();
    const double ySpan = m_plot->YSpan();
    const QPointF press = AreaPoint(from.x(), from.y());
    // The data coordinates under the press are taken before the drag, so their pixel afterwards
    // shows how far they moved.
    const QPointF pressed = Coord(press);
    Drag(m_plot->Plot(), press, press + dragPx);

    QVERIFY(std::abs(m_plot->XSpan() - xSpan * xFactor) < kSpanTolerance);
    QCOMPARE(m_plot->YSpan() / ySpan, yFactor);
    const QPointF pinned = Pixel(pressed.x(), pressed.y());
    // Pixels of the plotting area are whole numbers, so the moved point is accepted within the
    // tolerance.
    QVERIFY2((pinned - press - pinnedMovePx).manhattanLength() < kPixelTolerance,
             qPrintable(QString("%1, %2").arg(pinned.x()).arg(pinned.y())));
    // tracking works on from the window the mouse left
    QCOMPARE(m_plot->Plot()->xAxis->range().lower, m_plot->XMin());
}

void TestPlotTools::zoomBoxZoomsToRectangleOnce()
{
    m_plot->GetChannel(0)->AddXY(kT0, 1);
    m_plot->Plot()->replot();
    // The spy counts each switch of the zoom box: on here and off after the drag.
    QSignalSpy changed(m_plot, &TiPlot::ZoomBoxActiveChanged);
    Press(Tool::ZoomBox);
    QVERIFY(m_plot->ZoomBoxActive());
    QCOMPARE(m_plot->Plot()->selectionRectMode(), QCP::srmCustom);

    // a click without a drag leaves the box on
    // the box has whole pixels
    const QPointF a = AreaPoint(0.2, 0.3).toPoint();
    const QPointF b = AreaPoint(0.6, 0.8).toPoint();
    SendMouse(m_plot->Plot(), QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    SendMouse(m_plot->Plot(), QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    QVERIFY(m_plot->ZoomBoxActive());

    // The corners are read before the drag, while the old ranges still apply.
    const QPointF topLeft = Coord(a);
    const QPointF bottomRight = Coord(b);
    Drag(m_plot->Plot(), a, b);
    const QPointF area = AreaPoint(0, 0);
    const QPointF areaEnd = AreaPoint(1, 1);
    // The top-left corner of the box must land on the top-left corner of the area.
    QVERIFY((Pixel(topLeft.x(), topLeft.y()) - area).manhattanLength() < kPixelTolerance);
    // a pixel of the box, 0.4 of the area wide and 0.5 high, becomes 2.5 and 2 pixels
    const QPointF farCorner = Pixel(bottomRight.x(), bottomRight.y());
    // The box is 0.4 of the area wide and 0.5 high, so a pixel of error at the far corner grows to
    // 2.5 pixels across and 2 pixels down.
    QVERIFY(std::abs(farCorner.x() - areaEnd.x()) < 2.5 * kPixelTolerance);
    QVERIFY(std::abs(farCorner.y() - areaEnd.y()) < 2 * kPixelTolerance);
    QCOMPARE(m_plot->XMin(), m_plot->Plot()->xAxis->range().lower);

    // then the box turns itself off, and so does its button
    QVERIFY(!m_plot->ZoomBoxActive());
    QVERIFY(!m_plot->ToolBar()->Action(Tool::ZoomBox)->isChecked());
    QCOMPARE(m_plot->Plot()->selectionRectMode(), QCP::srmNone);
    // Two changes: on when pressed and off after the one zoom; the click without a drag added
    // none.
    QCOMPARE(changed.count(), 2);
}

void TestPlotTools::cursorShownAndHiddenByItsButton()
{
    QAction *button = m_plot->ToolBar()->Action(Tool::Cursor);
    QVERIFY(!m_plot->CursorVisible());
    QVERIFY(!m_plot->Cursor().IsVisible());
    QVERIFY(!m_plot->Plot()->layer(PlotCursor::kLayerName)->visible());
    QVERIFY(!button->isChecked());

    QSignalSpy changed(m_plot, &TiPlot::CursorVisibleChanged);
    Press(Tool::Cursor);
    QVERIFY(m_plot->CursorVisible());
    QVERIFY(m_plot->Plot()->layer(PlotCursor::kLayerName)->visible());
    // Mouse tracking delivers moves with no button held, which the cursor needs in order to follow
    // the mouse.
    QVERIFY(m_plot->Plot()->hasMouseTracking());   // it follows the mouse without a button
    Press(Tool::Cursor);
    QVERIFY(!m_plot->CursorVisible());
    QVERIFY(!m_plot->Plot()->hasMouseTracking());

    m_plot->SetCursorVisible(true);
    QVERIFY(button->isChecked());
    // Three changes: on, off, then on from code.
    QCOMPARE(changed.count(), 3);
}

void TestPlotTools::cursorReadsNearestPoint_data()
{
    QTest::addColumn<QPointF>("mouse");   // time in minutes after 06:00, value
    QTest::addColumn<QList<int>>("cleared");   // channels cleared after the mouse came
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("text");

    // V: (1 min, 2) (2 min, 8) (3 min, 5); A: (1 min, 6) (2.5 min, 1); about 78 px a minute
    // and 30 px a unit
    using L = QList<int>;
    QTest::newRow("on a point") << QPointF(2, 8) << L{} << 0 << "V  06:02:00  8";
    QTest::newRow("same time, nearer value wins")
        << QPointF(1, 5.5) << L{} << 1 << "A  06:01:00  6";
    // At about 78 px a minute and 30 px a unit, V (2 min, 8) is about 42 px from the mouse, while
    // A (2.5 min, 1) is 6.5 units, about 195 px, below it.
    QTest::newRow("nearer in pixels beats same time")
        << QPointF(2.5, 7.5) << L{} << 0 << "V  06:02:00  8";
    QTest::newRow("after every point, the last") << QPointF(8, 5) << L{} << 0 << "V  06:03:00  5";
    // A (1 min, 6) is about 78 px away; V (1 min, 2) is about as far across but 126 px further
    // down.
    QTest::newRow("before every point") << QPointF(0, 6.2) << L{} << 1 << "A  06:01:00  6";
    QTest::newRow("channel read cleared, the other one")
        << QPointF(2, 8) << L{0} << 1 << "A  06:01:00  6";
    // With every channel cleared there is no reading: channel -1 and empty text.
    QTest::newRow("no points at all") << QPointF(2, 8) << L{0, 1} << -1 << "";
}

void TestPlotTools::cursorReadsNearestPoint()
{
    QFETCH(QPointF, mouse);
    QFETCH(QList<int>, cleared);
    QFETCH(int, channel);
    QFETCH(QString, text);

    TiPlotChannel *v = m_plot->GetChannel(0);
    TiPlotChannel *a = m_plot->GetChannel(1);
    for (const QPointF &p : {QPointF(1, 2), QPointF(2, 8), QPointF(3, 5)})
        v->AddXY(kT0 + p.x() * kMinute, p.y());
    for (const QPointF &p : {QPointF(1, 6), QPointF(2.5, 1)})
        a->AddXY(kT0 + p.x() * kMinute, p.y());
    m_plot->Plot()->replot();
    Press(Tool::Cursor);
    // The mouse is placed through Pixel, so it lands exactly on the data coordinates of the row.
    SendMouse(m_plot->Plot(), QEvent::MouseMove, Pixel(kT0 + mouse.x() * kMinute, mouse.y()),
              Qt::NoButton, Qt::NoButton);
    // clearing re-reads where the mouse is
    for (const int i : cleared)
        m_plot->GetChannel(i)->Clear();

    const PlotReading reading = m_plot->Cursor().Reading();
    QCOMPARE(reading.channel, channel);
    // The text is the title, the time as hh:mm:ss and the value, with two spaces between each.
    QCOMPARE(m_plot->Cursor().Text(), text);
    if (channel < 0)
        return;
    const TiPlotChannel *read = m_plot->GetChannel(channel);
    QCOMPARE(m_plot->CursorText(read->TitleText(), reading.x, reading.y), text);
    bool onAPoint = false;
    for (int i = 0; i < read->Count(); ++i)
        onAPoint |= read->X(i) == reading.x && read->Y(i) == reading.y;
    QVERIFY(onAPoint);
}

void TestPlotTools::cursorText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("text");

    // The time is day 46367 plus 13:04:05 as a fraction of the 86400 seconds in a day.
    const double t = 46367 + (13 * 3600 + 4 * 60 + 5) / 86400.0;
    QTest::newRow("whole number") << "RPM" << t << 1500.0 << "RPM  13:04:05  1500";
    QTest::newRow("negative decimals") << "V" << t << -5.25 << "V  13:04:05  -5.25";
    // 0.1 * 3 is not exactly 0.3 as a double, so the text must round that error away.
    QTest::newRow("rounding noise hidden") << "A" << t << 0.1 * 3 << "A  13:04:05  0.3";
    // Eight digits must print in full, not in exponent form.
    QTest::newRow("eight digits kept") << "C" << t << 12345678.0 << "C  13:04:05  12345678";
}

void TestPlotTools::cursorText()
{
    QFETCH(QString, title);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, text);
    QCOMPARE(m_plot->CursorText(title, x, y), text);
}

void TestPlotTools::nearestPointMatchesEveryPoint_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("timeGoesBack");
    QTest::addColumn<int>("breakEvery");   // 0: none

    QTest::newRow("a few") << 7 << false << 0;
    QTest::newRow("a day's worth in blocks") << 100000 << false << 0;
    // With 97, breaks are added after indices 5, 102, 199 and so on.
    QTest::newRow("with breaks") << 30000 << false << 97;
    QTest::newRow("time going back") << 30000 << true << 0;
}

// The search through the summaries finds a point as near as the nearest of all.
void TestPlotTools::nearestPointMatchesEveryPoint()
{
    QFETCH(int, points);
    QFETCH(bool, timeGoesBack);
    QFETCH(int, breakEvery);

    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(0, 10);
    TiPlotChannel *a = m_plot->GetChannel(1);
    // The points spread evenly over one time window, so a larger count puts more points in each
    // pixel.
    const double step = TiPlot::kTimeSpan / points;
    for (int i = 0; i < points; ++i) {
        // After the middle, times shift back by a third of the window, so the second half overlaps
        // the first in time.
        const double back = timeGoesBack && i > points / 2 ? TiPlot::kTimeSpan / 3 : 0;
        a->AddXY(kT0 + i * step - back, noise(random));
        if (breakEvery && i % breakEvery == 5)
            a->AddBreak();
    }
    // The window is fixed to the span of the points, so every probe falls among them.
    m_plot->Plot()->xAxis->setRange(kT0, kT0 + TiPlot::kTimeSpan);
    m_plot->Plot()->replot();

    const PlotTrace &trace = *a->Trace();
    for (int probe = 0; probe < 20; ++probe) {
        // Twenty probes run across the area at fractions 0, 1/19, ..., 1, each at a random height.
        const QPointF pixel = AreaPoint(probe / 19.0, noise(random) / 10);
        double distance = -1;
        const qsizetype found = NearestPointIndex(trace, pixel, &distance);
        double best = std::numeric_limits<double>::infinity();
        for (int i = 0; i < a->Count(); ++i) {
            // Break entries have NaN values and are skipped, so the reference distance is to real
            // points only.
            if (!std::isnan(a->Y(i)))
                best = std::min(best, std::hypot(Pixel(a->X(i), a->Y(i)).x() - pixel.x(),
                                                 Pixel(a->X(i), a->Y(i)).y() - pixel.y()));
        }
        QVERIFY(found >= 0);
        // The index found must be a real point, not a break entry.
        QVERIFY(!std::isnan(a->Y(int(found))));
        QCOMPARE(distance, best);
        const QPointF at = Pixel(a->X(int(found)), a->Y(int(found)));
        QCOMPARE(std::hypot(at.x() - pixel.x(), at.y() - pixel.y()), best);
    }
}

void TestPlotTools::copyPutsChartOnClipboard()
{
    // Clearing first means an image left from earlier cannot pass the checks.
    QGuiApplication::clipboard()->clear();
    Press(Tool::Copy);
    const QImage image = QGuiApplication::clipboard()->image();
    QVERIFY(!image.isNull());
    // The image is the chart widget's size, so the tool bar above it is not included.
    QCOMPARE(image.size(), m_plot->Plot()->size());
    // the chart, not the tool bar: the corner has the background's edge colour
    QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 111));
}

void TestPlotTools::savePicture_data()
{
    QTest::addColumn<QString>("name");   // in a temporary folder
    QTest::addColumn<QByteArray>("format");   // of what is written; empty: nothing is
    QTest::addColumn<QString>("reason");      // in the error

    QTest::newRow("PNG") << "chart.png" << QByteArray("png") << "";
    QTest::newRow("upper-case PNG") << "CHART.PNG" << QByteArray("png") << "";
    QTest::newRow("PDF") << "chart.pdf" << QByteArray("pdf") << "";
    // There is no folder named "missing", so writing there fails and the error must name the path.
    QTest::newRow("no such folder") << "missing/chart.png" << QByteArray() << "missing/chart.png";
    QTest::newRow("a folder in the way") << "folder.png" << QByteArray() << "folder.png";
    // Only .png and .pdf are accepted, and the error says so.
    QTest::newRow("not a picture type") << "chart.bmp" << QByteArray() << ".png or .pdf";
}

void TestPlotTools::savePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A directory named folder.png is in the way of the row that saves to that name.
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    m_plot->GetChannel(0)->AddXY(kT0, 5);
    const QString path = dir.filePath(name);
    QString error;
    const bool saved = m_plot->SavePicture(path, &error);

    QCOMPARE(saved, !format.isEmpty());
    if (!saved) {
        QVERIFY2(error.contains(reason), qPrintable(error));
        // After a failure no file is left at the path; for folder.png the directory is there but
        // is not a file.
        QVERIFY(!QFileInfo(path).isFile());
        return;
    }
    QVERIFY(error.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (format == "pdf") {
        // Every PDF file begins with "%PDF-", so the first five bytes identify it.
        QVERIFY(file.read(5) == "%PDF-");
        return;
    }
    // QImageReader finds the format from the content, so CHART.PNG must really hold PNG data.
    QImageReader reader(&file);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    // The picture is written at kPictureScale times the widget's size.
    QCOMPARE(image.size(), m_plot->Plot()->size() * TiPlot::kPictureScale);
}

// QTEST_MAIN creates the application object that the chart's widgets and the clipboard need.
QTEST_MAIN(TestPlotTools)
#include "tst_plottools.moc"
