// Strip chart.
#include "platform/iPlot.h"

#include "platform/PlotBackground.h"
#include "platform/PlotTime.h"
#include "platform/PlotToolBar.h"
#include "platform/PlotTrace.h"
#include "platform/TimeOfDayTicker.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// The gradient runs from the centre colour out to the edge colour, which also serves as the plain
// background brush.
const QColor kBackgroundCentre(64, 0, 64);
const QColor kBackgroundEdge(0, 0, 111);
// The gradient is drawn once at this size and stretched to the chart, which keeps its shape.
constexpr QSize kBackgroundImageSize(256, 256);

const QColor kAxisColor(220, 220, 230);
const QColor kSubTickColor(170, 170, 190);
const QColor kLabelColor(Qt::white);
const QColor kGridColor(150, 150, 180);
const QColor kSubGridColor(110, 110, 150);

// Legend at the top left: the newest points come in at the right edge.
const QColor kLegendBackground(0, 0, 0, 90);
const QColor kLegendBorder(255, 255, 255, 80);
constexpr QSize kLegendIconSize(20, 10);
const QMargins kLegendMargins(5, 2, 5, 2);
const QMargins kLegendInset(6, 6, 6, 6);   // from the corner of the plotting area
constexpr Qt::Alignment kLegendAlignment = Qt::AlignTop | Qt::AlignLeft;

const QColor kZoomBoxPen(255, 255, 255, 200);
const QColor kZoomBoxFill(255, 255, 255, 40);

// Dotted grid lines at each major tick; the sub-grid gets a pen but stays hidden.
void StyleAxis(QCPAxis *axis)
{
    axis->setBasePen(QPen(kAxisColor, 1));
    axis->setTickPen(QPen(kAxisColor, 1));
    axis->setSubTickPen(QPen(kSubTickColor, 1));
    axis->setTickLabelColor(kLabelColor);
    axis->grid()->setVisible(true);
    axis->grid()->setPen(QPen(kGridColor, 1, Qt::DotLine));
    axis->grid()->setZeroLinePen(QPen(kGridColor, 1, Qt::DotLine));
    axis->grid()->setSubGridVisible(false);
    axis->grid()->setSubGridPen(QPen(kSubGridColor, 1, Qt::DotLine));
}

} // namespace

// m_cursor is built from m_plot, which works because members are initialised in declaration order
// and m_plot is declared before m_cursor.
TiPlot::TiPlot(QWidget *parent)
    : QWidget(parent),
      m_layout(new QVBoxLayout(this)),
      m_toolBar(new PlotToolBar(this)),
      m_plot(new QCustomPlot(this)),
      m_cursor(m_plot)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_toolBar);
    m_layout->addWidget(m_plot);

    m_plot->setBackground(QBrush(kBackgroundEdge));
    // The pixmap is scaled (true) with Qt::IgnoreAspectRatio, so one 256×256 gradient stretches to
    // fit a chart of any shape.
    m_plot->setBackground(
        QPixmap::fromImage(RectangleOutGradient(kBackgroundImageSize, kBackgroundCentre,
                                                kBackgroundEdge)),
        true, Qt::IgnoreAspectRatio);
    SetupAxes();
    SetupLegend();
    SetupToolBar();
    ApplyMouseActions();

    // Single-shot: ScheduleReplot starts it only when it is idle, so every change within 200 ms
    // shares one replot.
    m_replotTimer.setSingleShot(true);
    m_replotTimer.setInterval(kReplotDelayMs);
    // Using m_plot as the context ends the connection together with the chart.
    connect(&m_replotTimer, &QTimer::timeout, m_plot, [this] { m_plot->replot(); });
}

void TiPlot::SetupAxes()
{
    QCPAxis *timeAxis = m_plot->xAxis;
    QCPAxis *valueAxis = m_plot->yAxis;
    // The ticker shares m_timeline with this widget, so SetTimeZone reaches the labels too.
    timeAxis->setTicker(QSharedPointer<QCPAxisTicker>(new TimeOfDayTicker(timeAxis, m_timeline)));
    StyleAxis(timeAxis);
    StyleAxis(valueAxis);
    // The axes start from the stored windows: 0 to kTimeSpan and 0 to kValueSpan.
    timeAxis->setRange(m_time.min, m_time.min + m_time.span);
    valueAxis->setRange(m_value.min, m_value.min + m_value.span);
    // rangeChanged fires for the chart's own zooms and drags as well as for setRange from here;
    // TimeAxisChanged and ValueAxisChanged tell the two apart.
    connect(timeAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TiPlot::TimeAxisChanged);
    connect(valueAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &TiPlot::ValueAxisChanged);
}

// Chart objects are not selectable and open no editors; the legend only names the traces.
void TiPlot::SetupLegend()
{
    QCPLegend *legend = m_plot->legend;
    legend->setVisible(true);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    legend->setTextColor(kLabelColor);
    legend->setBrush(QBrush(kLegendBackground));
    legend->setBorderPen(QPen(kLegendBorder, 1));
    legend->setIconSize(kLegendIconSize);
    legend->setMargins(kLegendMargins);
    legend->setRowSpacing(0);
    legend->setSelectableParts(QCPLegend::spNone);
    // Places the legend in the top left of the axis rect's inset layout, kLegendInset from its
    // corner.
    m_plot->axisRect()->insetLayout()->setInsetAlignment(0, kLegendAlignment);
    m_plot->axisRect()->insetLayout()->setMargins(kLegendInset);
}

void TiPlot::SetupToolBar()
{
    using Tool = PlotToolBar::Tool;
    QAction *tracking = m_toolBar->Action(Tool::Tracking);
    // The tracking action is checked while paused, so its state is inverted in both directions.
    connect(tracking, &QAction::toggled, this,
            [this](bool paused) { SetTrackingEnabled(!paused); });
    // Echoes changes made in code back to the button; SetTrackingEnabled returns early when
    // nothing changes, so the round trip stops there.
    connect(this, &TiPlot::TrackingEnabledChanged, tracking,
            [tracking](bool enabled) { tracking->setChecked(!enabled); });

    connect(m_toolBar->Action(Tool::ScrollMode), &QAction::triggered, this,
            [this] { SetAxesMode(AxesMode::Scroll); });
    connect(m_toolBar->Action(Tool::ZoomMode), &QAction::triggered, this,
            [this] { SetAxesMode(AxesMode::Zoom); });
    // The mode set in code or by a button checks the matching button.
    connect(this, &TiPlot::AxesModeChanged, m_toolBar, [this](AxesMode mode) {
        m_toolBar->Action(mode == AxesMode::Scroll ? Tool::ScrollMode : Tool::ZoomMode)
            ->setChecked(true);
    });

    // Zoom out doubles each span and zoom in halves it, both about the centre.
    connect(m_toolBar->Action(Tool::ZoomOut), &QAction::triggered, this,
            [this] { ZoomAxes(kZoomInOutFactor); });
    connect(m_toolBar->Action(Tool::ZoomIn), &QAction::triggered, this,
            [this] { ZoomAxes(1 / kZoomInOutFactor); });

    QAction *zoomBox = m_toolBar->Action(Tool::ZoomBox);
    connect(zoomBox, &QAction::toggled, this, &TiPlot::SetZoomBoxActive);
    // SetZoomBoxActive returns early when nothing changes, so this echo and the toggled signal do
    // not loop.
    connect(this, &TiPlot::ZoomBoxActiveChanged, zoomBox, &QAction::setChecked);
    m_plot->selectionRect()->setPen(QPen(kZoomBoxPen, 1, Qt::DashLine));
    m_plot->selectionRect()->setBrush(QBrush(kZoomBoxFill));

    QAction *cursor = m_toolBar->Action(Tool::Cursor);
    connect(cursor, &QAction::toggled, this, &TiPlot::SetCursorVisible);
    connect(this, &TiPlot::CursorVisibleChanged, cursor, &QAction::setChecked);

    connect(m_toolBar->Action(Tool::Copy), &QAction::triggered, this, &TiPlot::CopyToClipboard);

    // These signals come after the chart has handled each mouse event itself.
    connect(m_plot, &QCustomPlot::mousePress, this, &TiPlot::MousePressed);
    connect(m_plot, &QCustomPlot::mouseMove, this, &TiPlot::MouseMoved);
    connect(m_plot, &QCustomPlot::mouseRelease, this, &TiPlot::MouseReleased);
}

// The wheel zooms both axes about the mouse in either mode; the chart's own range drag serves
// the scroll mode, and a drag in zoom mode is ours (MouseMoved). The zoom box takes the drag
// from both while it is on.
void TiPlot::ApplyMouseActions()
{
    // The wheel zooms in every mode; range drag is added only in scroll mode.
    QCP::Interactions interactions = QCP::iRangeZoom;
    if (m_axesMode == AxesMode::Scroll)
        interactions |= QCP::iRangeDrag;
    m_plot->setInteractions(interactions);
    m_plot->setSelectionRectMode(m_zoomBoxActive ? QCP::srmZoom : QCP::srmNone);
    // The chart connects its zoom to the box's signal when the mode is set; ours must come
    // after it, since turning the mode off disconnects the zoom before it would run.
    QCPSelectionRect *box = m_plot->selectionRect();
    // Disconnecting first means repeated calls never leave two connections to ZoomBoxDone.
    disconnect(box, &QCPSelectionRect::accepted, this, &TiPlot::ZoomBoxDone);
    if (m_zoomBoxActive)
        connect(box, &QCPSelectionRect::accepted, this, &TiPlot::ZoomBoxDone);
}

void TiPlot::ZoomBoxDone()
{
    // Turns the box off once a box has been accepted; the chart's own zoom to the box has already
    // run.
    SetZoomBoxActive(false);
}

TiPlotChannel *TiPlot::AddChannel(const QString &name, const QString &titleText,
                                  const QColor &color)
{
    // Each trace draws on the chart's one shared time axis and one shared value axis.
    auto *trace = new PlotTrace(m_plot->xAxis, m_plot->yAxis);
    trace->setName(titleText);
    trace->setPen(QPen(color, kTraceWidth));

    // The channel stamps new points through NowChartTime, so every channel shares this widget's
    // clock and timeline.
    auto *channel =
        new TiPlotChannel(trace, name, titleText, color, [this] { return NowChartTime(); }, this);
    connect(channel, &TiPlotChannel::PointAdded, this, &TiPlot::PointAdded);
    // A break changes only the drawing, so it replots without moving the axes.
    connect(channel, &TiPlotChannel::BreakAdded, this, &TiPlot::ScheduleReplot);
    connect(channel, &TiPlotChannel::Cleared, this, &TiPlot::ChannelCleared);
    m_channels.append(channel);
    ScheduleReplot();
    return channel;
}

TiPlotChannel *TiPlot::GetChannel(int index) const
{
    // Any index outside 0 .. ChannelCount() - 1, negatives included, gives nullptr.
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

bool TiPlot::TrackingEnabled() const
{
    return m_trackingEnabled;
}

void TiPlot::SetTrackingEnabled(bool enabled)
{
    // Unchanged values return early, so the signal fires only on a real change.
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
    m_axesMode = mode;
    // A zoom drag that is under way ends when the mode changes.
    m_dragZoom.active = false;
    ApplyMouseActions();
    emit AxesModeChanged(mode);
}

void TiPlot::ZoomAxes(double factor)
{
    // Both axes scale about their centres: a window starting at 0 with span 10 and factor 2
    // becomes one starting at -5 with span 20.
    SetTimeWindow(ScaledWindow(m_time, m_time.min + m_time.span / 2, factor));
    SetValueRange(ScaledWindow(m_value, m_value.min + m_value.span / 2, factor));
    ScheduleReplot();
}

bool TiPlot::ZoomBoxActive() const
{
    return m_zoomBoxActive;
}

void TiPlot::SetZoomBoxActive(bool active)
{
    if (active == m_zoomBoxActive)
        return;
    m_zoomBoxActive = active;
    // Turning the box on or off ends any zoom drag that is under way.
    m_dragZoom.active = false;
    ApplyMouseActions();
    emit ZoomBoxActiveChanged(active);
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
        MoveCursor(m_plot->axisRect()->rect().center());
    // Mouse tracking brings move events without a button pressed, which the cursor needs only
    // while it is visible.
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
    // Starting at infinity lets the first point found win; the strict < keeps the lower channel
    // index on a tie.
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_channels.size(); ++i) {
        const PlotTrace *trace = m_channels.at(i)->Trace();
        double distance = 0;
        const qsizetype index = NearestPointIndex(*trace, pixel, &distance);
        // A negative index means the trace has no point to read.
        if (index >= 0 && distance < nearest) {
            nearest = distance;
            const PlotPoint &point = trace->Series().Point(index);
            reading = PlotReading{i, point.x, point.y};
        }
    }
    return reading;
}

QString TiPlot::CursorText(const QString &titleText, double x, double y) const
{
    // 'g' with precision 10 gives up to 10 significant digits, so 3.14159265358979 shows as
    // 3.141592654.
    return QStringLiteral("%1  %2  %3").arg(titleText, TimeText(x), QString::number(y, 'g', 10));
}

void TiPlot::CopyToClipboard() const
{
    QGuiApplication::clipboard()->setPixmap(m_plot->toPixmap());
}

AxisWindow TiPlot::ScaledWindow(AxisWindow window, double anchor, double factor)
{
    // The anchor keeps its fraction of the window: min 0, span 10, anchor 4, factor 0.5 gives min
    // 2, span 5, so 4 is still 40% of the way in.
    return AxisWindow{anchor - (anchor - window.min) * factor, window.span * factor};
}

QCustomPlot *TiPlot::Plot() const
{
    return m_plot;
}

PlotToolBar *TiPlot::ToolBar() const
{
    return m_toolBar;
}

void TiPlot::SetClock(const PlotClock &clock)
{
    m_clock = clock;
}

// Labels made before are made again at the next replot.
void TiPlot::SetTimeZone(const QTimeZone &zone)
{
    m_timeline->SetZone(zone);
    ScheduleReplot();
}

double TiPlot::NowChartTime()
{
    // The timeline stamps from both wall and monotonic milliseconds; per the header, the result
    // never falls below the last stamp.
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

void TiPlot::MousePressed(QMouseEvent *event)
{
    const QPointF pixel = event->position();
    // A zoom drag starts only in zoom mode, with the box off, with the left button, and inside the
    // plotting area.
    m_dragZoom.active = m_axesMode == AxesMode::Zoom && !m_zoomBoxActive
                        && event->button() == Qt::LeftButton
                        && m_plot->axisRect()->rect().contains(pixel.toPoint());
    if (!m_dragZoom.active)
        return;
    m_dragZoom.pressPx = pixel;
    m_dragZoom.time = m_time;
    m_dragZoom.value = m_value;
    // Anchors are kept in axis units, so the point pressed stays under the mouse while the spans
    // scale.
    m_dragZoom.timeAnchor = m_plot->xAxis->pixelToCoord(pixel.x());
    m_dragZoom.valueAnchor = m_plot->yAxis->pixelToCoord(pixel.y());
}

void TiPlot::MouseMoved(QMouseEvent *event)
{
    if (m_dragZoom.active && event->buttons().testFlag(Qt::LeftButton)) {
        // Pixel y grows downward: a drag 100 px right gives exp2(-1) = 0.5 and halves the time
        // span, and 100 px down gives exp2(1) = 2 and doubles the value span.
        const QPointF drag = event->position() - m_dragZoom.pressPx;
        // from the window at the press, so going back to the press point undoes the zoom
        SetTimeWindow(ScaledWindow(m_dragZoom.time, m_dragZoom.timeAnchor,
                                   std::exp2(-drag.x() / kDragPxPerDoubling)));
        SetValueRange(ScaledWindow(m_dragZoom.value, m_dragZoom.valueAnchor,
                                   std::exp2(drag.y() / kDragPxPerDoubling)));
        ScheduleReplot();
    }
    // The cursor follows the mouse whether or not a drag is under way.
    if (m_cursor.IsVisible())
        MoveCursor(event->position());
}

void TiPlot::MouseReleased(QMouseEvent *event)
{
    // Only the left button ends a zoom drag, matching the button that started it.
    if (event->button() == Qt::LeftButton)
        m_dragZoom.active = false;
}

void TiPlot::MoveCursor(const QPointF &pixel)
{
    // Kept so that ChannelCleared can read again at the same place.
    m_cursorPixel = pixel;
    const PlotReading reading = CursorReading(pixel);
    const TiPlotChannel *channel = GetChannel(reading.channel);
    // Channel -1, with no points anywhere, clears the cursor's reading.
    if (!channel) {
        m_cursor.SetReading(reading, QString(), QColor(), nullptr, nullptr);
        return;
    }
    m_cursor.SetReading(reading, CursorText(channel->TitleText(), reading.x, reading.y),
                        channel->Color(), channel->Trace()->keyAxis(),
                        channel->Trace()->valueAxis());
}

// The point the cursor read may be gone.
void TiPlot::ChannelCleared()
{
    // Reading again at the last pixel moves the cursor off a point that may be gone.
    if (m_cursor.IsVisible())
        MoveCursor(m_cursorPixel);
    ScheduleReplot();
}

void TiPlot::PointAdded(double x, double y)
{
    // the first point ever, even one added while paused, uses up the first-point rule
    const bool first = !m_anyPointAdded;
    // Set whether or not tracking is on, so the first-point rule is used up at most once.
    m_anyPointAdded = true;
    // While paused, new points leave both axes where they are and only schedule a replot.
    if (m_trackingEnabled) {
        SetTimeWindow(TrackTimeWindow(m_time, x, first));
        SetValueRange(TrackValueRange(m_value, y));
    }
    ScheduleReplot();
}

// The members hold the ranges as set, not as read back from the axes: QCPRange keeps the upper
// end, and XMin + XSpan recomputed from it would drift by rounding.
void TiPlot::SetTimeWindow(AxisWindow window)
{
    // An unchanged window skips setRange, so no rangeChanged is emitted.
    if (window.min == m_time.min && window.span == m_time.span)
        return;
    // A window QCPRange refuses is dropped, and the previous window stays.
    if (!QCPRange::validRange(window.min, window.min + window.span))
        return;
    m_time = window;
    // setRange emits rangeChanged; TimeAxisChanged then finds the members equal to the range and
    // returns.
    m_plot->xAxis->setRange(m_time.min, m_time.min + m_time.span);
}

void TiPlot::SetValueRange(AxisWindow range)
{
    if (range.min == m_value.min && range.span == m_value.span)
        return;
    if (!QCPRange::validRange(range.min, range.min + range.span))
        return;
    m_value = range;
    m_plot->yAxis->setRange(m_value.min, m_value.min + m_value.span);
}

// A range set from outside (a zoom or a drag) becomes the window tracking works from.
void TiPlot::TimeAxisChanged(const QCPRange &range)
{
    // An echo of SetTimeWindow matches the stored window, since upper was computed as the same min
    // + span, and so it changes nothing.
    if (range.lower == m_time.min && range.upper == m_time.min + m_time.span)
        return;
    // Any other range, such as a wheel zoom or a scroll drag, becomes the window that tracking
    // works from.
    m_time = AxisWindow{range.lower, range.size()};
    ScheduleReplot();
}

void TiPlot::ValueAxisChanged(const QCPRange &range)
{
    if (range.lower == m_value.min && range.upper == m_value.min + m_value.span)
        return;
    // A value range set on the axis from outside becomes the stored range, as for time.
    m_value = AxisWindow{range.lower, range.size()};
    ScheduleReplot();
}

void TiPlot::ScheduleReplot()
{
    // While a replot is already scheduled, further changes add nothing.
    if (!m_replotTimer.isActive())
        m_replotTimer.start();
}
