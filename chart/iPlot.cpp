// Strip chart.
#include "chart/iPlot.h"

#include "chart/PlotAlarmBanner.h"
#include "chart/PlotBackground.h"
#include "chart/PlotLanes.h"
#include "chart/PlotTime.h"
#include "chart/PlotToolBar.h"
#include "chart/PlotTrace.h"
#include "chart/PlotWidget.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The background gradient's two colours: the centre shows where the chart is middle and the edge
// at its rim.
const QColor kBackgroundCentre(64, 0, 64);
const QColor kBackgroundEdge(0, 0, 111);
// The gradient is drawn once at this size and stretched to the chart, which keeps its shape.
constexpr QSize kBackgroundImageSize(256, 256);

// Legend text for an enabled channel; the dimmed colour, alpha 110 of 255, with struck-out text
// marks a disabled one (styleLegendEntry).
const QColor kLegendText(Qt::white);
const QColor kLegendDimmedText(255, 255, 255, 110);

// The zoom box outline is nearly opaque and its fill alpha 40, so traces stay visible under the
// box.
const QColor kZoomBoxPen(255, 255, 255, 200);
const QColor kZoomBoxFill(255, 255, 255, 40);

// The lane index that stands for the shared plot rect; rangeOf and setValueRange map it to m_value
// rather than to an entry of m_laneState.
constexpr int kShared = PlotLanes::kShared;
// Room left and right of a whole run, as a share of it.
constexpr double kWholeRunMargin = 0.01;

} // namespace

TiPlot::TiPlot(QWidget *parent)
    : QWidget(parent),
      m_layout(new QVBoxLayout(this)),
      m_toolBar(new PlotToolBar(this)),
      m_plot(new PlotWidget(this)),
      m_timeline(std::make_shared<PlotTimeline>()),
      m_lanes(std::make_unique<PlotLanes>(m_plot, m_timeline)),
      m_cursor(m_plot),
      m_overlay(new PlotOverlay(m_plot, [this] { return m_lanes->ShownRects(); })),
      m_alarm(new PlotAlarmBanner(m_plot))
{
    // No margins or spacing, so the tool bar sits directly on the chart and the chart fills the
    // rest of the widget.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_toolBar);
    m_layout->addWidget(m_plot);

    // The plain edge colour is set first as the brush, under the stretched pixmap set next.
    m_plot->setBackground(QBrush(kBackgroundEdge));
    m_plot->setBackground(
        QPixmap::fromImage(RectangleOutGradient(kBackgroundImageSize, kBackgroundCentre,
                                                kBackgroundEdge)),
        true, Qt::IgnoreAspectRatio);

    // The shared rect's axes start from the default time window and value range held in m_time and
    // m_value, so the members and axes agree from the start.
    QCPAxis *time = m_lanes->TimeAxis(kShared);
    QCPAxis *value = m_lanes->ValueAxis(kShared);
    time->setRange(m_time.min, m_time.min + m_time.span);
    value->setRange(m_value.min, m_value.min + m_value.span);
    // Range changes the mouse or other code make on these axes come back through timeAxisChanged
    // and valueAxisChanged, which keep m_time and m_value in step.
    connect(time, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TiPlot::timeAxisChanged);
    connect(value, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange &range) { valueAxisChanged(kShared, range); });

    setupToolBar();
    applyMouseActions();
    // Lets eventFilter answer the chart's tool tip events with channel names from the legend.
    m_plot->installEventFilter(this);
    // The banner's geometry depends on the rect layout, so it is placed again after every layout.
    connect(m_plot, &QCustomPlot::afterLayout, this, &TiPlot::placeAlarmBanner);
    connect(m_alarm, &PlotAlarmBanner::Acknowledged, this, &TiPlot::AlarmAcknowledged);

    // Single shot, so a burst of points starts at most one pending replot; scheduleReplot does
    // nothing while it runs.
    m_replotTimer.setSingleShot(true);
    m_replotTimer.setInterval(kReplotDelayMs);
    // queued: a replot asked for in the same turn of the event loop (a view change) is the same one
    connect(&m_replotTimer, &QTimer::timeout, m_plot, [this] {
        // While hidden, the replot is remembered and done by showEvent instead.
        if (isVisible())
            m_plot->replot(QCustomPlot::rpQueuedReplot);
        else
            m_replotWhenShown = true;
    });
}

TiPlot::~TiPlot() = default;

void TiPlot::setupToolBar()
{
    using Tool = PlotToolBar::Tool;
    // The Tracking button is checked while tracking is paused, hence the negations both ways;
    // setChecked with the current state emits no toggled, and SetTrackingEnabled returns on an
    // unchanged value, so the two connections do not loop.
    QAction *tracking = m_toolBar->Action(Tool::Tracking);
    connect(tracking, &QAction::toggled, this,
            [this](bool paused) { SetTrackingEnabled(!paused); });
    connect(this, &TiPlot::TrackingEnabledChanged, tracking,
            [tracking](bool enabled) { tracking->setChecked(!enabled); });

    connect(m_toolBar->Action(Tool::ScrollMode), &QAction::triggered, this,
            [this] { SetAxesMode(AxesMode::Scroll); });
    connect(m_toolBar->Action(Tool::ZoomMode), &QAction::triggered, this,
            [this] { SetAxesMode(AxesMode::Zoom); });
    // Scroll and zoom mode are two buttons; checking the one for the new mode reflects a change
    // made from code as well as from the tool bar.
    connect(this, &TiPlot::AxesModeChanged, m_toolBar, [this](AxesMode mode) {
        m_toolBar->Action(mode == AxesMode::Scroll ? Tool::ScrollMode : Tool::ZoomMode)
            ->setChecked(true);
    });

    // Zoom out scales by kZoomInOutFactor and zoom in by its inverse, so one press of each returns
    // to the same spans.
    connect(m_toolBar->Action(Tool::ZoomOut), &QAction::triggered, this,
            [this] { ZoomAxes(kZoomInOutFactor); });
    connect(m_toolBar->Action(Tool::ZoomIn), &QAction::triggered, this,
            [this] { ZoomAxes(1 / kZoomInOutFactor); });

    QAction *zoomBox = m_toolBar->Action(Tool::ZoomBox);
    connect(zoomBox, &QAction::toggled, this, &TiPlot::SetZoomBoxActive);
    connect(this, &TiPlot::ZoomBoxActiveChanged, zoomBox, &QAction::setChecked);
    // The zoom box's look; with srmCustom (applyMouseActions) QCustomPlot only draws it and emits
    // accepted, and zoomBoxAccepted does the zoom.
    m_plot->selectionRect()->setPen(QPen(kZoomBoxPen, 1, Qt::DashLine));
    m_plot->selectionRect()->setBrush(QBrush(kZoomBoxFill));
    connect(m_plot->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect &rect, QMouseEvent *) { zoomBoxAccepted(rect); });

    connect(m_toolBar->Action(Tool::Fit), &QAction::triggered, this, &TiPlot::Fit);
    connect(m_toolBar->Action(Tool::Reset), &QAction::triggered, this, &TiPlot::Reset);
    QAction *lanes = m_toolBar->Action(Tool::Lanes);
    connect(lanes, &QAction::toggled, this, &TiPlot::SetLanesShown);
    connect(this, &TiPlot::LanesShownChanged, lanes, &QAction::setChecked);

    QAction *cursor = m_toolBar->Action(Tool::Cursor);
    connect(cursor, &QAction::toggled, this, &TiPlot::SetCursorVisible);
    connect(this, &TiPlot::CursorVisibleChanged, cursor, &QAction::setChecked);

    connect(m_toolBar->Action(Tool::Copy), &QAction::triggered, this, &TiPlot::CopyToClipboard);

    // QCustomPlot's mouse signals drive the drag zoom of zoom mode and the cursor.
    connect(m_plot, &QCustomPlot::mousePress, this, &TiPlot::mousePressed);
    connect(m_plot, &QCustomPlot::mouseMove, this, &TiPlot::mouseMoved);
    connect(m_plot, &QCustomPlot::mouseRelease, this, &TiPlot::mouseReleased);
}

// The wheel zooms about the mouse in either mode; the chart's own range drag serves the scroll
// mode, and a drag in zoom mode is ours (mouseMoved). The zoom box takes the drag from both
// while it is on, and is ours too (zoomBoxAccepted), so that it works across lanes.
void TiPlot::applyMouseActions()
{
    // Range zoom (the wheel) is on in both modes; range drag only in scroll mode, because in zoom
    // mode a drag zooms (mouseMoved).
    QCP::Interactions interactions = QCP::iRangeZoom;
    if (m_axesMode == AxesMode::Scroll)
        interactions |= QCP::iRangeDrag;
    m_plot->setInteractions(interactions);
    // srmCustom takes a left drag from range drag while the box is on; srmNone gives it back.
    m_plot->setSelectionRectMode(m_zoomBoxActive ? QCP::srmCustom : QCP::srmNone);
}

// What the box covers counts, not where it was pressed: lanes stand apart by their margins and
// scales, over a third of each lane's strip at the window's first size, and a box begun there
// (above a trace running at the top of its lane, say) covers the lane all the same. A box covering no plotting area zooms nothing
// and leaves the box on. The rects shown share the time axis and, lined up by their margin
// group, its pixels.
void TiPlot::zoomBoxAccepted(const QRect &rect)
{
    // Normalized so that a box drawn right to left or bottom to top still has positive width and
    // height.
    const QRectF box = QRectF(rect).normalized();
    QList<int> covered;
    for (const int lane : m_lanes->ShownLanes()) {
        if (box.intersects(QRectF(m_lanes->Rect(lane)->rect())))
            covered.append(lane);
    }
    if (covered.isEmpty()) {
        m_plot->replot(QCustomPlot::rpQueuedReplot);   // the box goes
        return;
    }
    // The time range comes from the first covered rect alone; the box is clipped to its plotting
    // area so that parts over the margins are not turned into time.
    const QRectF plotting(m_lanes->Rect(covered.first())->rect());
    const QCPAxis *time = m_lanes->TimeAxis(covered.first());
    const double left = time->pixelToCoord(std::max(box.left(), plotting.left()));
    const double right = time->pixelToCoord(std::min(box.right(), plotting.right()));
    setTimeWindow(AxisWindow{std::min(left, right), std::abs(right - left)});
    for (const int lane : std::as_const(covered)) {
        const QRectF area(m_lanes->Rect(lane)->rect());
        const double top = std::max(box.top(), area.top());
        const double bottom = std::min(box.bottom(), area.bottom());
        // A lane the box covers by fewer than kZoomBoxMinPx pixels in height keeps its value
        // range; its time still changes with the others.
        if (bottom - top < kZoomBoxMinPx)
            continue;
        const QCPAxis *value = m_lanes->ValueAxis(lane);
        // Pixel y grows downward, so the bottom edge gives the low value and the top the high; min
        // and abs guard an axis set to run reversed.
        const double low = value->pixelToCoord(bottom);
        const double high = value->pixelToCoord(top);
        setValueRange(lane, AxisWindow{std::min(low, high), std::abs(high - low)});
    }
    // A zoom by box is the user's, so tracking pauses; the box turns itself off after one zoom.
    userChangedView();
    SetZoomBoxActive(false);
}

TiPlotChannel *TiPlot::AddChannel(const QString &name, const QString &titleText,
                                  const QColor &color, int laneOf)
{
    // The new channel's index is the count before it is appended, so it equals its place in
    // m_channels and in m_enabled.
    const int index = ChannelCount();
    // laneOf names an existing channel whose lane the new channel joins; any other value, such as
    // -1, gives the channel a lane of its own, with a Lane entry appended to keep m_laneState in
    // step with the lanes.
    if (GetChannel(laneOf)) {
        m_lanes->ShareLane(homeLane(laneOf));
    } else {
        const int newLane = m_lanes->LaneCount();
        m_lanes->AddLane(titleText, color);
        m_laneState.append(Lane{});
        QCPAxis *laneTime = m_lanes->TimeAxis(newLane);
        QCPAxis *laneValue = m_lanes->ValueAxis(newLane);
        // A new lane starts at the present time window and at 0 to kValueSpan in value, and
        // reports its axis changes like the shared rect's axes do.
        laneTime->setRange(m_time.min, m_time.min + m_time.span);
        laneValue->setRange(0, kValueSpan);
        connect(laneTime, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
                &TiPlot::timeAxisChanged);
        connect(laneValue, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
                [this, newLane](const QCPRange &range) { valueAxisChanged(newLane, range); });
    }
    // Channels start enabled.
    m_enabled.append(true);

    const int lane = m_lanes->LaneOfChannel(index);
    // The trace is drawn on the axes of the lane the channel is shown in now; SetLanesShown moves
    // it when the layout changes.
    auto *trace = new PlotTrace(m_lanes->TimeAxis(lane), m_lanes->ValueAxis(lane));
    trace->setName(titleText);
    trace->setPen(QPen(color, kTraceWidth));

    auto *channel =
        new TiPlotChannel(trace, name, titleText, color, [this] { return NowChartTime(); }, this);
    connect(channel, &TiPlotChannel::PointAdded, this,
            [this, index](double x, double y) { pointAdded(index, x, y); });
    // A NaN value only asks for a replot; any other point tracks like a single point, with the
    // channel's key offset added to put x in chart time.
    connect(channel, &TiPlotChannel::PointsAdded, this, [this, index, channel](double x, double y) {
        if (std::isnan(y))
            scheduleReplot();
        else
            pointAdded(index, x + channel->KeyOffset(), y);
    });
    connect(channel, &TiPlotChannel::KeyOffsetChanged, this, &TiPlot::scheduleReplot);
    connect(channel, &TiPlotChannel::BreakAdded, this, &TiPlot::scheduleReplot);
    connect(channel, &TiPlotChannel::Cleared, this, &TiPlot::channelCleared);
    m_channels.append(channel);
    // Applies the enabled style at once so the legend entry matches m_enabled.
    styleLegendEntry(index);
    scheduleReplot();
    return channel;
}

TiPlotChannel *TiPlot::GetChannel(int index) const
{
    // Out of range indices, negative ones included, give null; most public methods use this as
    // their check of the channel index.
    return index >= 0 && index < m_channels.size() ? m_channels.at(index) : nullptr;
}

int TiPlot::ChannelCount() const
{
    return int(m_channels.size());
}

double TiPlot::XMin() const
{
    return m_time.min;
}

double TiPlot::XSpan() const
{
    return m_time.span;
}

double TiPlot::YMin() const
{
    return m_value.min;
}

double TiPlot::YSpan() const
{
    return m_value.span;
}

bool TiPlot::LanesShown() const
{
    return m_lanes->LanesShown();
}

// The replot lays the rects out at once, so that the cursor reads them where they are now.
void TiPlot::SetLanesShown(bool shown)
{
    // Setting the present state does nothing and emits nothing.
    if (shown == LanesShown())
        return;
    // A drag zoom under way holds a lane and anchors of the old layout, so it ends here.
    m_dragZoom.active = false;
    m_lanes->SetLanesShown(shown);
    // All time axes, hidden ones included, take the present window, since setTimeWindow sets only
    // those shown.
    setTimeAxes(m_lanes->TimeAxes(), timeRange());
    for (int i = 0; i < ChannelCount(); ++i)
        m_channels.at(i)->Trace()->SetAxes(TimeAxisOf(i), ValueAxisOf(i));
    m_plot->replot();
    if (CursorVisible())
        moveCursor(m_cursorPixel);
    emit LanesShownChanged(shown);
}

void TiPlot::SetChannelRange(int channel, double min, double max)
{
    // Rejects an unknown channel, NaN or infinite ends, and an empty or inverted range; e.g. min
    // 5, max 5 is ignored.
    if (!GetChannel(channel) || !std::isfinite(min) || !std::isfinite(max) || !(min < max))
        return;
    const int lane = homeLane(channel);
    // The range is kept on the channel's home lane, so channels sharing a lane share it; Reset
    // returns to it.
    m_laneState[lane].initial = AxisWindow{min, max - min};
    setValueRange(lane, initialRangeInView(lane));
    scheduleReplot();
}

AxisWindow TiPlot::ChannelRange(int channel) const
{
    // The present value range of the channel's home lane, or {0, 0} for an unknown channel.
    return GetChannel(channel) ? m_laneState.at(homeLane(channel)).range : AxisWindow{0, 0};
}

bool TiPlot::ChannelEnabled(int channel) const
{
    return GetChannel(channel) && m_enabled.at(channel);
}

void TiPlot::SetChannelEnabled(int channel, bool enabled)
{
    // No change for an unknown channel or an unchanged state, so no needless restyle or replot.
    if (!GetChannel(channel) || m_enabled.at(channel) == enabled)
        return;
    m_enabled[channel] = enabled;
    styleLegendEntry(channel);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::styleLegendEntry(int channel)
{
    // The legend may have no item for the trace; then only nothing is styled.
    PlotTrace *trace = m_channels.at(channel)->Trace();
    QCPPlottableLegendItem *item = m_lanes->Legend()->itemWithPlottable(trace);
    if (!item)
        return;
    const bool enabled = m_enabled.at(channel);
    QFont font = m_lanes->Legend()->font();
    font.setStrikeOut(!enabled);
    item->setFont(font);
    item->setTextColor(enabled ? kLegendText : kLegendDimmedText);
    // The trace is told too, for its own part of the legend entry.
    trace->SetLegendDimmed(!enabled);
}

QString TiPlot::ToolTipAt(const QPointF &pixel) const
{
    // The first channel whose legend entry's outer rect holds the pixel gives the text; none gives
    // an empty string, which hides any tool tip.
    for (int i = 0; i < ChannelCount(); ++i) {
        const TiPlotChannel *channel = m_channels.at(i);
        const QCPPlottableLegendItem *item =
            m_lanes->Legend()->itemWithPlottable(channel->Trace());
        if (!item || !item->outerRect().contains(pixel.toPoint()))
            continue;
        if (m_enabled.at(i))
            return channel->TitleText();
        return tr("%1: Enable is off, no new points are recorded").arg(channel->TitleText());
    }
    return QString();
}

bool TiPlot::eventFilter(QObject *watched, QEvent *event)
{
    // Tool tip events on the chart are answered here and consumed, returning true, so QCustomPlot
    // does not handle them as well.
    if (watched == m_plot && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, m_plot);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TiPlot::TrackingEnabled() const
{
    return m_trackingEnabled;
}

void TiPlot::SetTrackingEnabled(bool enabled)
{
    // Only an actual change emits TrackingEnabledChanged, which ends the loop with the tool bar
    // button.
    if (enabled == m_trackingEnabled)
        return;
    m_trackingEnabled = enabled;
    emit TrackingEnabledChanged(enabled);
}

TiPlot::AxesMode TiPlot::Mode() const
{
    return m_axesMode;
}

void TiPlot::SetAxesMode(AxesMode mode)
{
    if (mode == m_axesMode)
        return;
    // A change of mode ends any drag zoom and swaps which drag QCustomPlot handles.
    m_axesMode = mode;
    m_dragZoom.active = false;
    applyMouseActions();
    emit AxesModeChanged(mode);
}

// While following, the newest points stay in view and the following goes on: only a zoom about
// the middle would let them fall off the right edge.
void TiPlot::ZoomAxes(double factor)
{
    // While tracking, FollowingZoomWindow takes the newest point's time; otherwise the window
    // scales about its middle.
    if (m_trackingEnabled)
        setTimeWindow(FollowingZoomWindow(m_time, newestTime(), factor));
    else
        setTimeWindow(ScaledWindow(m_time, m_time.min + m_time.span / 2, factor));
    // Every shown lane zooms its value range about its middle by the same factor.
    for (const int lane : m_lanes->ShownLanes()) {
        const AxisWindow range = rangeOf(lane);
        setValueRange(lane, ZoomedValueRange(range, range.min + range.span / 2, factor));
    }
    // Tracking stays on after a zoom while it was on; otherwise the zoom counts as the user's
    // change of view.
    if (m_trackingEnabled)
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    else
        userChangedView();
}

bool TiPlot::ZoomBoxActive() const
{
    return m_zoomBoxActive;
}

void TiPlot::SetZoomBoxActive(bool active)
{
    if (active == m_zoomBoxActive)
        return;
    // Turning the box on or off ends any drag zoom and switches the selection rect mode.
    m_zoomBoxActive = active;
    m_dragZoom.active = false;
    applyMouseActions();
    emit ZoomBoxActiveChanged(active);
}

void TiPlot::Fit()
{
    // Lanes with no points in the time window keep their value range.
    for (const int lane : m_lanes->ShownLanes()) {
        double min = 0;
        double max = 0;
        if (valueRangeInView(lane, &min, &max))
            setValueRange(lane, FitValueRange(min, max));
    }
    userChangedView();
}

void TiPlot::Reset()
{
    double oldest = 0;
    double newest = 0;
    // The whole run view fits all points of every channel; with no points at all the time window
    // stays as it was.
    if (m_wholeRunView) {
        if (TimeRangeOfPoints(&oldest, &newest)) {
            // a little room at both ends, and a second at least
            const double span = std::max(newest - oldest, 1.0 / kSecondsPerDay);
            // Example: points from 0.5 to 0.6 days give span 0.1, so the window runs from 0.499
            // for 0.102 days, 1% of the span at each end.
            setTimeWindow(AxisWindow{oldest - span * kWholeRunMargin, span * (1 + 2 * kWholeRunMargin)});
        }
    } else {
        // Otherwise the window ends at the newest point and is kTimeSpan wide; with no points yet
        // (NaN) it keeps its start.
        newest = newestTime();
        setTimeWindow(AxisWindow{std::isnan(newest) ? m_time.min : newest - kTimeSpan, kTimeSpan});
    }
    // The shared rect and every lane, shown or not, go back to their initial value ranges, grown
    // to fit the points now in the window.
    setValueRange(kShared, initialRangeInView(kShared));
    for (int lane = 0; lane < m_laneState.size(); ++lane)
        setValueRange(lane, initialRangeInView(lane));
    // Reset resumes tracking except in whole run view, where a moving window would lose the whole
    // run.
    SetTrackingEnabled(!m_wholeRunView);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

bool TiPlot::WholeRunView() const
{
    return m_wholeRunView;
}

void TiPlot::SetWholeRunView(bool on)
{
    // Turning it on pauses tracking; turning it off leaves tracking as it is.
    m_wholeRunView = on;
    if (on)
        SetTrackingEnabled(false);
}

bool TiPlot::TimeRangeOfPoints(double *oldest, double *newest) const
{
    // The outputs are written only when a channel has points; on false they keep the caller's
    // values.
    bool any = false;
    for (const TiPlotChannel *channel : std::as_const(m_channels)) {
        double low = 0;
        double high = 0;
        if (!channel->Trace()->Series().KeyRange(&low, &high))
            continue;
        // The offset turns a series' own keys into chart time.
        low += channel->KeyOffset();
        high += channel->KeyOffset();
        *oldest = any ? std::min(*oldest, low) : low;
        *newest = any ? std::max(*newest, high) : high;
        any = true;
    }
    return any;
}

TiPlot::ViewState TiPlot::View() const
{
    // Gathers the parts of the view that SetView restores.
    return ViewState{LanesShown(), m_axesMode, CursorVisible()};
}

void TiPlot::SetView(const ViewState &view)
{
    // Each setter does nothing for an unchanged value, so restoring the present view emits no
    // signals.
    SetLanesShown(view.lanes);
    SetAxesMode(view.axesMode);
    SetCursorVisible(view.cursor);
}

bool TiPlot::CursorVisible() const
{
    return m_cursor.IsVisible();
}

void TiPlot::SetCursorVisible(bool visible)
{
    if (visible == m_cursor.IsVisible())
        return;
    // the mouse is on the tool bar when the button is pressed: read at the middle until it
    // comes over the chart
    if (visible)
        moveCursor(m_lanes->ShownRects().first()->rect().center());
    // Mouse tracking makes moves without a button reach mouseMoved, where the cursor follows the
    // mouse.
    m_plot->setMouseTracking(visible);
    m_cursor.SetVisible(visible);
    emit CursorVisibleChanged(visible);
}

const PlotCursor &TiPlot::Cursor() const
{
    return m_cursor;
}

PlotReading TiPlot::CursorReading(const QPointF &pixel) const
{
    PlotReading reading;
    // The nearest point over all channels wins, by the distance NearestPointIndex gives; with
    // equal distances the earlier channel keeps it, since the test is strict.
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_channels.size(); ++i) {
        const PlotTrace *trace = m_channels.at(i)->Trace();
        double distance = 0;
        const qsizetype index = NearestPointIndex(*trace, pixel, &distance);
        if (index >= 0 && distance < nearest) {
            nearest = distance;
            const PlotPoint &point = trace->Series().Point(index);
            // The reading's x is in chart time, the stored key plus the trace's offset.
            reading = PlotReading{i, point.x + trace->KeyOffset(), point.y};
        }
    }
    return reading;
}

QString TiPlot::CursorText(const QString &titleText, double x, double y) const
{
    // The value is shown with up to 10 significant digits, e.g. 3.14159265358979 as 3.141592654.
    return QStringLiteral("%1  %2  %3").arg(titleText, TimeText(x), QString::number(y, 'g', 10));
}

bool TiPlot::Simulated() const
{
    return m_overlay->Simulated();
}

void TiPlot::SetSimulated(bool simulated)
{
    // Only a change replots, as for the other overlay setters below.
    if (simulated == m_overlay->Simulated())
        return;
    m_overlay->SetSimulated(simulated);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

QString TiPlot::DeviceLostText() const
{
    return m_overlay->DeviceLostText();
}

void TiPlot::SetDeviceLostText(const QString &text)
{
    if (text == m_overlay->DeviceLostText())
        return;
    m_overlay->SetDeviceLostText(text);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::AddMarker(const QString &label, PlotMarker::Kind kind)
{
    // A trip marker without a label gets the overlay's trip label; any marker here is stamped with
    // the present chart time, unlike AddMarkerAt, which takes the time as given.
    const bool unnamedTrip = kind == PlotMarker::Kind::Trip && label.isEmpty();
    m_overlay->AddMarker(
        PlotMarker{NowChartTime(), unnamedTrip ? QString::fromLatin1(PlotOverlay::kTripLabel) : label,
                   kind});
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::AddMarkerAt(double x, const QString &label, PlotMarker::Kind kind)
{
    m_overlay->AddMarker(PlotMarker{x, label, kind});
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::AddSpan(const PlotSpan &span)
{
    m_overlay->AddSpan(span);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::ClearSpans()
{
    m_overlay->ClearSpans();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

QList<PlotSpan> TiPlot::Spans() const
{
    return m_overlay->Spans();
}

void TiPlot::SetSelection(double from, double to)
{
    // The ends are ordered, so SetSelection(10, 5) selects 5 to 10.
    m_overlay->SetSelection(std::min(from, to), std::max(from, to));
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::ClearSelection()
{
    // From 1 to 0, ends in the reverse order that SetSelection never passes.
    m_overlay->SetSelection(1, 0);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void TiPlot::ClearMarkers()
{
    m_overlay->ClearMarkers();
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

QList<PlotMarker> TiPlot::Markers() const
{
    return m_overlay->Markers();
}

void TiPlot::ShowAlarm(const QString &text)
{
    // The text is set and the banner placed before it is shown, so it appears at its new size and
    // place, raised above the chart.
    m_alarm->SetText(text);
    placeAlarmBanner();
    m_alarm->show();
    m_alarm->raise();
}

void TiPlot::HideAlarm()
{
    m_alarm->hide();
}

bool TiPlot::AlarmShown() const
{
    return !m_alarm->isHidden();
}

QString TiPlot::AlarmText() const
{
    return m_alarm->Text();
}

// Across the top of the highest rect shown; placed again after each layout of the chart.
void TiPlot::placeAlarmBanner()
{
    // sizeHint gives the height for the text just set; the width follows the rect.
    const QRect top = m_lanes->ShownRects().first()->rect();
    m_alarm->setGeometry(top.left(), top.top(), top.width(), m_alarm->sizeHint().height());
}

void TiPlot::CopyToClipboard() const
{
    // Copies the chart at its widget size, without the tool bar.
    QGuiApplication::clipboard()->setPixmap(m_plot->toPixmap());
}

// QCustomPlot renders the picture; it is written through a QSaveFile, so that a failed write
// leaves an existing file whole and says why. QCustomPlot writes a PDF only to a file of its
// own choosing, a temporary one here.
bool TiPlot::SavePicture(const QString &path, QString *error) const
{
    // The suffix decides the format, in either case, e.g. "Run.PNG" writes a PNG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        *error = tr("%1: not a picture type the chart writes; use .png or .pdf").arg(path);
        return false;
    }
    // The target is opened before rendering, so an unwritable path fails early; returning without
    // commit leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = tr("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes;
    if (suffix == QLatin1String("png")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The PNG is rendered at the chart's own size scaled by kPictureScale, into memory first.
        if (!m_plot->toPixmap(0, 0, kPictureScale).save(&buffer, "PNG")) {
            *error = tr("Cannot make a PNG picture of the chart");
            return false;
        }
    } else {
        QTemporaryFile pdf;
        if (!pdf.open() || !m_plot->savePdf(pdf.fileName())) {
            *error = tr("Cannot make a PDF picture of the chart: %1").arg(pdf.errorString());
            return false;
        }
        // The PDF's bytes are copied from the temporary file, which is removed when pdf goes out
        // of scope.
        bytes = pdf.readAll();
    }
    // A short write or a failed commit reports the file's error; only a successful commit replaces
    // the file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = tr("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QCustomPlot *TiPlot::Plot() const
{
    return m_plot;
}

PlotToolBar *TiPlot::ToolBar() const
{
    return m_toolBar;
}

QCPAxis *TiPlot::TimeAxisOf(int channel) const
{
    // The axes of the lane the channel is shown in now, which changes with SetLanesShown; null for
    // an unknown channel.
    return GetChannel(channel) ? m_lanes->TimeAxis(m_lanes->LaneOfChannel(channel)) : nullptr;
}

QCPAxis *TiPlot::ValueAxisOf(int channel) const
{
    return GetChannel(channel) ? m_lanes->ValueAxis(m_lanes->LaneOfChannel(channel)) : nullptr;
}

PlotAlarmBanner *TiPlot::AlarmBanner() const
{
    return m_alarm;
}

void TiPlot::SetClock(const PlotClock &clock)
{
    // Later calls of NowChartTime read this clock.
    m_clock = clock;
}

// Labels made before are made again at the next replot.
void TiPlot::SetTimeZone(const QTimeZone &zone)
{
    // The ticker and TimeText read local time through the shared timeline, so a new zone shows at
    // the next replot.
    m_timeline->SetZone(zone);
    scheduleReplot();
}

double TiPlot::NowChartTime()
{
    // Each point and marker stamped with the present time goes through the timeline, from both the
    // wall clock and the monotonic clock.
    return m_timeline->Stamp(m_clock.wallMs(), m_clock.monotonicMs());
}

qint64 TiPlot::EpochMsAt(double chartTime) const
{
    return m_timeline->EpochMsAt(chartTime);
}

int TiPlot::UtcOffsetSecondsAt(qint64 epochMs) const
{
    return m_timeline->UtcOffsetSecondsAt(epochMs);
}

QString TiPlot::TimeText(double x) const
{
    return TimeOfDayText(m_timeline->LocalDaysAt(x));
}

void TiPlot::mousePressed(QMouseEvent *event)
{
    // A left press in zoom mode over a shown lane starts a drag zoom, unless the zoom box is on.
    const QPointF pixel = event->position();
    const int lane = m_lanes->LaneAt(pixel);
    m_dragZoom.active = m_axesMode == AxesMode::Zoom && !m_zoomBoxActive
                        && event->button() == Qt::LeftButton && lane != PlotLanes::kNone;
    if (!m_dragZoom.active)
        return;
    m_dragZoom.lane = lane;
    m_dragZoom.pressPx = pixel;
    // The windows at the press and the coordinates under the pressed pixel anchor the whole drag.
    m_dragZoom.time = m_time;
    m_dragZoom.value = rangeOf(lane);
    m_dragZoom.timeAnchor = m_lanes->TimeAxis(lane)->pixelToCoord(pixel.x());
    m_dragZoom.valueAnchor = m_lanes->ValueAxis(lane)->pixelToCoord(pixel.y());
}

void TiPlot::mouseMoved(QMouseEvent *event)
{
    if (m_dragZoom.active && event->buttons().testFlag(Qt::LeftButton)) {
        // The factor is 2 to the power -dx / kDragPxPerDoubling: a drag of kDragPxPerDoubling
        // pixels right gives 0.5 in time, left gives 2; in value, down gives 2 and up 0.5.
        const QPointF drag = event->position() - m_dragZoom.pressPx;
        // from the window at the press, so going back to the press point undoes the zoom
        setTimeWindow(ScaledWindow(m_dragZoom.time, m_dragZoom.timeAnchor,
                                   std::exp2(-drag.x() / kDragPxPerDoubling)));
        setValueRange(m_dragZoom.lane,
                      ZoomedValueRange(m_dragZoom.value, m_dragZoom.valueAnchor,
                                       std::exp2(drag.y() / kDragPxPerDoubling)));
        // The drag zoom is the user's, so tracking pauses.
        userChangedView();
    }
    // The cursor follows the mouse whether or not a drag zoom is under way.
    if (m_cursor.IsVisible())
        moveCursor(event->position());
}

void TiPlot::mouseReleased(QMouseEvent *event)
{
    // Only the left button's release ends the drag; releasing another button leaves it on.
    if (event->button() == Qt::LeftButton)
        m_dragZoom.active = false;
}

void TiPlot::moveCursor(const QPointF &pixel)
{
    // The pixel is kept so the reading can be taken again after a layout change or a clear.
    m_cursorPixel = pixel;
    const PlotReading reading = CursorReading(pixel);
    const TiPlotChannel *channel = GetChannel(reading.channel);
    // No channel has a point near enough: the cursor gets an empty reading with no text, colour or
    // axes.
    if (!channel) {
        m_cursor.SetReading(reading, QString(), QColor(), nullptr, nullptr);
        return;
    }
    m_cursor.SetReading(reading, CursorText(channel->TitleText(), reading.x, reading.y),
                        channel->Color(), channel->Trace()->keyAxis(),
                        channel->Trace()->valueAxis());
}

// The point the cursor read may be gone.
void TiPlot::channelCleared()
{
    // Takes the reading again at the same pixel, so it moves to a remaining point or to none.
    if (m_cursor.IsVisible())
        moveCursor(m_cursorPixel);
    scheduleReplot();
}

void TiPlot::pointAdded(int channel, double x, double y)
{
    // the first point ever, even one added while paused, uses up the first-point rule
    const bool first = !m_anyPointAdded;
    m_anyPointAdded = true;
    // Tracking moves the time window and grows both the shared value range and the channel's home
    // lane range, so either layout stays current.
    if (m_trackingEnabled) {
        const int lane = homeLane(channel);
        // first lets TrackTimeWindow place the window for the first point differently from later
        // ones.
        setTimeWindow(TrackTimeWindow(m_time, x, first));
        setValueRange(kShared, TrackValueRange(m_value, y));
        setValueRange(lane, TrackValueRange(m_laneState.at(lane).range, y));
    }
    scheduleReplot();
}

int TiPlot::homeLane(int channel) const
{
    // The lane whose value range and initial range the channel uses, shared with channels added
    // with laneOf.
    return m_lanes->HomeLane(channel);
}

void TiPlot::userChangedView()
{
    // Any change of view the user makes pauses tracking, so the next point does not move the view
    // away.
    SetTrackingEnabled(false);
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

double TiPlot::newestTime() const
{
    // Starts at NaN; fmax returns its other argument when one is NaN, so the first last point
    // replaces it and no points leave NaN.
    double newest = std::numeric_limits<double>::quiet_NaN();
    for (const TiPlotChannel *channel : std::as_const(m_channels)) {
        const PlotSeries &series = channel->Trace()->Series();
        // The last stored point's x plus the channel's offset, in chart time.
        if (!series.IsEmpty())
            newest = std::fmax(newest, series.X(series.Size() - 1) + channel->KeyOffset());
    }
    return newest;
}

AxisWindow TiPlot::initialRangeInView(int lane) const
{
    // The shared rect starts at 0 to kValueSpan; a lane starts at the range last set by
    // SetChannelRange, or its default.
    const AxisWindow initial =
        lane == kShared ? AxisWindow{0, kValueSpan} : m_laneState.at(lane).initial;
    double min = 0;
    double max = 0;
    return valueRangeInView(lane, &min, &max) ? GrownValueRange(initial, min, max) : initial;
}

bool TiPlot::valueRangeInView(int lane, double *min, double *max) const
{
    bool any = false;
    for (int i = 0; i < ChannelCount(); ++i) {
        // The shared rect counts every channel; a lane only its home channels.
        if (lane != kShared && lane != homeLane(i))
            continue;
        double low = 0;
        double high = 0;
        const double offset = m_channels.at(i)->KeyOffset();
        // The window is moved back by each channel's offset into its series' own keys, e.g. offset
        // 0.25 and window 1.0 to 1.1 query 0.75 to 0.85.
        if (!m_channels.at(i)->Trace()->Series().ValueRange(m_time.min - offset,
                                                             m_time.min + m_time.span - offset, &low, &high))
            continue;
        *min = any ? std::min(*min, low) : low;
        *max = any ? std::max(*max, high) : high;
        any = true;
    }
    return any;
}

// The members hold the ranges as set, not as read back from the axes: QCPRange keeps the upper
// end, and XMin + XSpan recomputed from it would drift by rounding. Time axes not shown catch
// up when they are: a point that scrolls the window sets only the axes in view.
void TiPlot::setTimeWindow(AxisWindow window)
{
    // An unchanged window does nothing; a window with NaN, infinite or too small a span is ignored
    // and the old one stays.
    if (window.min == m_time.min && window.span == m_time.span)
        return;
    if (!QCPRange::validRange(window.min, window.min + window.span))
        return;
    m_time = window;
    setTimeAxes(m_lanes->ShownTimeAxes(), timeRange());
}

void TiPlot::setTimeAxes(const QList<QCPAxis *> &axes, const QCPRange &range)
{
    // While set, timeAxisChanged ignores the rangeChanged each axis emits here, so setting one
    // axis does not set the others again or pause tracking.
    m_settingTime = true;
    for (QCPAxis *axis : axes)
        axis->setRange(range);
    m_settingTime = false;
}

QCPRange TiPlot::timeRange() const
{
    return QCPRange(m_time.min, m_time.min + m_time.span);
}

AxisWindow &TiPlot::rangeOf(int lane)
{
    // The shared rect uses m_value; any other lane its entry in m_laneState, which must exist.
    return lane == kShared ? m_value : m_laneState[lane].range;
}

const AxisWindow &TiPlot::rangeOf(int lane) const
{
    return lane == kShared ? m_value : m_laneState.at(lane).range;
}

void TiPlot::setValueRange(int lane, AxisWindow range)
{
    AxisWindow &current = rangeOf(lane);
    // The member is set before the axis, so the rangeChanged the axis emits finds the range
    // already held and valueAxisChanged returns at its first check.
    if (range.min == current.min && range.span == current.span)
        return;
    if (!QCPRange::validRange(range.min, range.min + range.span))
        return;
    current = range;
    m_lanes->ValueAxis(lane)->setRange(range.min, range.min + range.span);
}

// A range set from outside (the mouse, or the program on Plot()'s axes) becomes the window
// tracking works from, on every time axis. The mouse's pauses tracking.
void TiPlot::timeAxisChanged(const QCPRange &range)
{
    // Changes made by setTimeAxes itself come back here and are ignored.
    if (m_settingTime)
        return;
    // The window already held, e.g. set by setTimeWindow, ends here before touching the other
    // axes.
    if (range.lower == m_time.min && range.upper == m_time.min + m_time.span)
        return;
    m_time = AxisWindow{range.lower, range.size()};
    // All time axes take the new range, hidden ones too, so they agree when shown.
    setTimeAxes(m_lanes->TimeAxes(), range);
    // Only a change made while PlotWidget handles a mouse or wheel event pauses tracking; one made
    // by code just replots.
    if (m_plot->InUserInput())
        userChangedView();
    else
        scheduleReplot();
}

// A zoom out by the wheel keeps a range that did not reach below zero from going there.
void TiPlot::valueAxisChanged(int lane, const QCPRange &range)
{
    AxisWindow &current = rangeOf(lane);
    if (range.lower == current.min && range.upper == current.min + current.span)
        return;
    const AxisWindow before = current;
    // The lane's range follows the axis before anything else, so setValueRange below sees the new
    // range as current.
    current = AxisWindow{range.lower, range.size()};
    if (!m_plot->InUserInput()) {
        scheduleReplot();
        return;
    }
    userChangedView();
    // Example: 0 to 10 zoomed out by the wheel to -2 to 18; the span grew, the old low end was 0
    // and the new one is below zero, so it becomes 0 to 20.
    if (range.size() > before.span && before.min >= 0 && range.lower < 0)
        setValueRange(lane, AxisWindow{0, range.size()});
}

int TiPlot::ReplotDelayMs() const
{
    return m_replotTimer.interval();
}

void TiPlot::SetReplotDelayMs(int ms)
{
    // Negative delays become zero.
    m_replotTimer.setInterval(std::max(0, ms));
}

void TiPlot::scheduleReplot()
{
    // A replot already pending also serves this request.
    if (m_replotTimer.isActive())
        return;
    const int widthPx = std::max(1, m_plot->axisRect()->width());
    // The delay is the time one pixel of the window covers, e.g. a 10 minute window, 600000 ms,
    // over 600 pixels gives 1000 ms; it is held between kReplotDelayMs and kLongestReplotDelayMs.
    const double pixelMs = m_time.span * kMsPerDay / widthPx;
    m_replotTimer.start(int(std::clamp(pixelMs, double(kReplotDelayMs), double(kLongestReplotDelayMs))));
}

void TiPlot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Performs the replot the timer skipped while the widget was hidden.
    if (m_replotWhenShown) {
        m_replotWhenShown = false;
        m_plot->replot(QCustomPlot::rpQueuedReplot);
    }
}
