// Strip chart: channels of (time, value) points drawn against the time of day, on one shared value
// axis or in lanes of their own, which follow the newest points unless tracking is paused; with
// a tool bar above, a legend outside the plotting area, a data cursor, markers, an alarm banner
// and pictures to save.
#pragma once

#include "chart/AxisTracking.h"
#include "chart/PlotCursor.h"
#include "chart/PlotOverlay.h"
#include "chart/PlotTimeline.h"
#include "chart/iPlotChannel.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class PlotAlarmBanner;
class PlotLanes;
class PlotToolBar;
class PlotWidget;
class QCustomPlot;
class QCPAxis;
class QCPRange;
class QMouseEvent;
class QVBoxLayout;

class TiPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kTimeSpan = 0.00694444444444444;   // initial time window, 10 minutes
    static constexpr double kValueSpan = 10;                   // initial value range
    static constexpr int kTraceWidth = 1;
    // Replots for new points are coalesced: the first change after a replot schedules the next
    // one at least this much later, so a burst of points costs one replot and the chart redraws
    // at most 5 times a second; and no sooner than the time one pixel of the time axis stands
    // for, since the picture cannot change by more than a pixel's worth before (at most a second
    // later, whatever the zoom). What the user does is redrawn at the next frame instead; a chart
    // that is not shown draws nothing until it is.
    static constexpr int kReplotDelayMs = 200;
    static constexpr int kLongestReplotDelayMs = 1000;
    // The tool bar's zoom out and zoom in buttons scale every axis by this factor.
    static constexpr double kZoomInOutFactor = 2;
    // In zoom mode a drag of this many pixels halves (right, up) or doubles (left, down) a span.
    static constexpr double kDragPxPerDoubling = 100;
    // A zoom box changes the value range of the rects it covers by at least this many pixels.
    static constexpr int kZoomBoxMinPx = 5;
    // Saved PNG pictures have this many pixels for each pixel on screen.
    static constexpr double kPictureScale = 2;

    // What a drag with the left button in the plotting area does; the wheel zooms in both.
    // Scroll: moves both axes. Zoom: scales them about the point pressed, each along its own
    // direction. Chosen on the tool bar; scroll at start.
    enum class AxesMode { Scroll, Zoom };
    Q_ENUM(AxesMode)

    // The user's choices of how to look at the chart, for the window to keep between runs.
    struct ViewState
    {
        bool lanes = false;
        AxesMode axesMode = AxesMode::Scroll;
        bool cursor = false;

        bool operator==(const ViewState &other) const
        {
            return lanes == other.lanes && axesMode == other.axesMode && cursor == other.cursor;
        }
        bool operator!=(const ViewState &other) const { return !(*this == other); }
    };

    explicit TiPlot(QWidget *parent = nullptr);
    ~TiPlot() override;

    // The new channel has index ChannelCount() - 1, draws on the shared axes or in a lane of its
    // own, whose range starts at 0 .. kValueSpan; or, given laneOf (an earlier channel's index),
    // in that channel's lane (runs compared in one chart: V beside V).
    TiPlotChannel *AddChannel(const QString &name, const QString &titleText, const QColor &color,
                              int laneOf = -1);
    // nullptr outside 0 .. ChannelCount() - 1.
    TiPlotChannel *GetChannel(int index) const;
    int ChannelCount() const;

    // Time window [XMin, XMin + XSpan] in days; range of the shared value axis [YMin, YMin +
    // YSpan]. They follow changes made on the axes directly, such as a zoom. Plot()->xAxis and
    // yAxis are the shared rect's; while lanes are shown its time axis may lag behind the
    // window until the rect is shown again: read TimeAxisOf(channel) then.
    double XMin() const;
    double XSpan() const;
    double YMin() const;
    double YSpan() const;

    // Lanes: each channel in a strip of its own with its own value axis, stacked, sharing the
    // time axis; otherwise one value axis for all. Off at start.
    bool LanesShown() const;
    void SetLanesShown(bool shown);
    // The range a channel's lane starts with and goes back to on Reset, grown by the points of
    // its channels in the time window (as tracking grows it); ignored unless min < max, both
    // finite.
    void SetChannelRange(int channel, double min, double max);
    // The lane's present range; {0, 0} outside the channels.
    AxisWindow ChannelRange(int channel) const;
    // An entry of a channel whose enable box is off is dimmed and struck out in the legend, and
    // its tool tip says so. Points can still be added; the window gates them.
    bool ChannelEnabled(int channel) const;
    void SetChannelEnabled(int channel, bool enabled);

    // While tracking is paused, new points do not move the axes. Any pan, zoom or fit by the
    // user pauses it, except a zoom in or out by the tool bar (ZoomAxes); points added never do.
    bool TrackingEnabled() const;
    void SetTrackingEnabled(bool enabled);

    AxesMode Mode() const;
    void SetAxesMode(AxesMode mode);

    // Scales the time axis and the value axes shown: a factor above 1 zooms out, below 1 zooms in
    // (a value range not below zero stays so). The value axes scale about their centres. While
    // tracking, the time axis scales about the newest point (FollowingZoomWindow), which stays
    // in view, and tracking goes on; while paused it scales about its centre.
    void ZoomAxes(double factor);
    // While on, a drag draws a box and the axes zoom to what it covers of the plotting area,
    // wherever it was begun (in a lane's margin or on its scale too): the time axis to its width
    // there, the value axis of each rect it covers to the part covered; then it turns itself
    // off. A click without a drag, Escape, or a box covering no rect leaves it on.
    bool ZoomBoxActive() const;
    void SetZoomBoxActive(bool active);
    // The value axes shown fit the data in the time window: each lane its own channel's, the
    // shared axis every channel's (FitValueRange). Pauses tracking.
    void Fit();
    // The ten-minute window ending at the newest point, the value ranges back to where they
    // started (grown by the points in that window), tracking on.
    void Reset();
    // A chart of a run that is over: Reset shows every point, from the oldest to the newest,
    // and tracking stays off; points added move no axis. Off at start.
    bool WholeRunView() const;
    void SetWholeRunView(bool on);
    // The chart times of the oldest and newest point of any channel; false without points.
    bool TimeRangeOfPoints(double *oldest, double *newest) const;

    ViewState View() const;
    void SetView(const ViewState &view);

    // The data cursor follows the mouse over the chart and reads the nearest point.
    bool CursorVisible() const;
    void SetCursorVisible(bool visible);
    const PlotCursor &Cursor() const;
    // The point of any channel nearest to pixel (widget coordinates of Plot()), by distance in
    // pixels; ties go to the lower channel index. Channel -1 if no channel has points.
    PlotReading CursorReading(const QPointF &pixel) const;
    // "<title>  hh:mm:ss  <value>", the local time of chart time x and the value with up to 10
    // significant digits.
    QString CursorText(const QString &titleText, double x, double y) const;
    // The tool tip the chart shows at pixel (Plot() coordinates): a legend entry's; empty
    // elsewhere.
    QString ToolTipAt(const QPointF &pixel) const;

    // While on, the plotting area says that its data are simulated.
    bool Simulated() const;
    void SetSimulated(bool simulated);
    // While not empty, the plotting area shows the text in a box at its bottom left ("Device
    // lost at 14:02:11"), clear of the newest points; copies and saved pictures too. The window
    // decides the text and when it goes.
    QString DeviceLostText() const;
    void SetDeviceLostText(const QString &text);
    // A vertical line at the present chart time, labelled, in every rect; it moves with the data
    // and stays until ClearMarkers. A step marker (a set-point, say) is a dashed amber line; a
    // trip marker a solid red one, labelled PlotOverlay::kTripLabel when label is empty, that
    // keeps the place of a safety trip once its alarm is acknowledged.
    void AddMarker(const QString &label, PlotMarker::Kind kind = PlotMarker::Kind::Step);
    // The same at chart time x (a recording's events).
    void AddMarkerAt(double x, const QString &label, PlotMarker::Kind kind);
    void ClearMarkers();
    QList<PlotMarker> Markers() const;
    // Shaded stretches of chart time (see PlotSpan): a device away, simulated data.
    void AddSpan(const PlotSpan &span);
    void ClearSpans();
    QList<PlotSpan> Spans() const;
    // A stretch the user chose, outlined; ClearSelection takes it away.
    void SetSelection(double from, double to);
    void ClearSelection();

    // A red banner with text and an Acknowledge button across the top of the plotting area;
    // pressing the button hides it and emits AlarmAcknowledged. A new alarm replaces the text.
    void ShowAlarm(const QString &text);
    void HideAlarm();
    bool AlarmShown() const;
    QString AlarmText() const;

    // Puts a picture of the chart, at its size on screen, on the clipboard.
    void CopyToClipboard() const;
    // Writes a picture of the chart: PNG at kPictureScale times the size on screen, or PDF
    // (vector), by the file's extension. False, with the reason in *error, when the extension
    // is neither or the file cannot be written; an existing file is then left as it was.
    bool SavePicture(const QString &path, QString *error) const;

    // New points are drawn at most once in this many milliseconds (kReplotDelayMs at start); a
    // chart taking a file's points by the million draws less often while it reads.
    int ReplotDelayMs() const;
    void SetReplotDelayMs(int ms);

    // Chart time (see PlotTimeline.h): AddYNow stamps points from clock, the real clocks unless
    // set otherwise, and labels show local time in zone, the system's unless set otherwise.
    void SetClock(const PlotClock &clock);
    void SetTimeZone(const QTimeZone &zone);
    // The chart time of the present moment, as AddYNow stamps it; never less than the last.
    double NowChartTime();
    // The UTC wall-clock instant, ms since 1970, that chart time stands for, and the zone's
    // offset from UTC then: what an exporter writes. Both cost a few instructions a call when
    // called in time order.
    qint64 EpochMsAt(double chartTime) const;
    int UtcOffsetSecondsAt(qint64 epochMs) const;
    // "hh:mm:ss" of the local time at chart time x, as the labels and the cursor show it.
    QString TimeText(double x) const;

    // The chart itself, and the tool bar above it.
    QCustomPlot *Plot() const;
    PlotToolBar *ToolBar() const;
    // The axes a channel draws on now; nullptr outside the channels.
    QCPAxis *TimeAxisOf(int channel) const;
    QCPAxis *ValueAxisOf(int channel) const;
    // The banner, hidden while no alarm is shown.
    PlotAlarmBanner *AlarmBanner() const;

signals:
    void TrackingEnabledChanged(bool enabled);
    void AxesModeChanged(TiPlot::AxesMode mode);
    void ZoomBoxActiveChanged(bool active);
    void CursorVisibleChanged(bool visible);
    void LanesShownChanged(bool shown);
    void AlarmAcknowledged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The press of a drag in zoom mode: the spans scale from these.
    struct DragZoom
    {
        bool active = false;
        int lane = 0;   // PlotLanes numbering
        QPointF pressPx;
        AxisWindow time{0, 0};
        AxisWindow value{0, 0};
        double timeAnchor = 0;
        double valueAnchor = 0;
    };
    // A lane: its present range and the one it starts from.
    struct Lane
    {
        AxisWindow range{0, kValueSpan};
        AxisWindow initial{0, kValueSpan};
    };

    void setupToolBar();
    void applyMouseActions();
    void zoomBoxAccepted(const QRect &rect);
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void moveCursor(const QPointF &pixel);
    void channelCleared();
    void pointAdded(int channel, double x, double y);
    int homeLane(int channel) const;
    // A pan, zoom or fit by the user: tracking pauses and the chart redraws at the next frame.
    void userChangedView();
    // The range a lane (or the shared axis) starts from, grown by the points of its channels
    // in the time window.
    AxisWindow initialRangeInView(int lane) const;
    // The latest of the channels' last points; NaN while no channel has one.
    double newestTime() const;
    bool valueRangeInView(int lane, double *min, double *max) const;
    void setTimeWindow(AxisWindow window);
    // Sets the axes to range without taking it for a change from outside.
    void setTimeAxes(const QList<QCPAxis *> &axes, const QCPRange &range);
    // m_time as an axis range.
    QCPRange timeRange() const;
    // lane as PlotLanes numbers them: a channel's index, or the shared axis.
    AxisWindow &rangeOf(int lane);
    const AxisWindow &rangeOf(int lane) const;
    void setValueRange(int lane, AxisWindow range);
    void timeAxisChanged(const QCPRange &range);
    void valueAxisChanged(int lane, const QCPRange &range);
    void placeAlarmBanner();
    void styleLegendEntry(int channel);
    void scheduleReplot();

    QVBoxLayout *m_layout;   // the tool bar above the chart
    PlotToolBar *m_toolBar;
    PlotWidget *m_plot;
    std::shared_ptr<PlotTimeline> m_timeline;
    std::unique_ptr<PlotLanes> m_lanes;
    PlotCursor m_cursor;
    PlotOverlay *m_overlay;   // owned by m_plot
    PlotAlarmBanner *m_alarm;
    PlotClock m_clock = PlotClock::System();
    QPointF m_cursorPixel;   // where the cursor reads, in Plot() coordinates
    AxesMode m_axesMode = AxesMode::Scroll;
    bool m_zoomBoxActive = false;
    DragZoom m_dragZoom;
    QList<TiPlotChannel *> m_channels;
    QList<Lane> m_laneState;   // one per lane
    QList<bool> m_enabled;     // one per channel
    bool m_wholeRunView = false;
    AxisWindow m_time{0, kTimeSpan};
    AxisWindow m_value{0, kValueSpan};
    bool m_settingTime = false;   // the time axes are being set to m_time
    bool m_trackingEnabled = true;
    bool m_anyPointAdded = false;   // Clear does not reset it
    QTimer m_replotTimer;
    bool m_replotWhenShown = false;   // points came while the chart was not shown
};
