// Axis rects of the strip chart: one shared by every channel, or a lane per channel, stacked,
// each with its own value axis; every rect has a time axis, and the chart keeps them in step.
// The legend sits in a row above the rects, right-aligned, outside the plotting area.
#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class PlotTimeline;
class QCPAxis;
class QCPAxisRect;
class QCPLayoutGrid;
class QCPLegend;
class QCPMarginGroup;
class QCustomPlot;

class PlotLanes
{
public:
    static constexpr int kShared = -1;   // the shared rect, in place of a lane index
    static constexpr int kNone = -2;     // no rect

    // Takes the plot's default axis rect as the shared rect and moves its legend into a row
    // above. Time axes label chart time through timeline.
    PlotLanes(QCustomPlot *plot, std::shared_ptr<const PlotTimeline> timeline);
    PlotLanes(const PlotLanes &) = delete;
    PlotLanes &operator=(const PlotLanes &) = delete;

    // A lane for the next channel; its value axis is labelled title in color.
    void AddLane(const QString &title, const QColor &color);
    int LaneCount() const;

    // Lanes shown, or the shared rect. Rects not shown are out of the layout and invisible,
    // with their axes and the traces on them.
    bool LanesShown() const;
    void SetLanesShown(bool shown);

    // lane, or kShared.
    QCPAxisRect *Rect(int lane) const;
    QCPAxis *TimeAxis(int lane) const;
    QCPAxis *ValueAxis(int lane) const;
    // Every time axis, shown or not; the time axes of the rects shown.
    const QList<QCPAxis *> &TimeAxes() const;
    const QList<QCPAxis *> &ShownTimeAxes() const;
    // The rects shown, top to bottom, and the lane (or kShared) of each.
    QList<QCPAxisRect *> ShownRects() const;
    QList<int> ShownLanes() const;
    // The lane (or kShared) whose shown rect holds pixel; kNone outside them.
    int LaneAt(const QPointF &pixel) const;
    // Where channel's trace draws now: its lane, or the shared rect.
    int LaneOfChannel(int channel) const;

    QCPLegend *Legend() const;

private:
    void arrange();

    QCustomPlot *m_plot;
    std::shared_ptr<const PlotTimeline> m_timeline;
    QCPAxisRect *m_shared;
    QList<QCPAxisRect *> m_lanes;
    // looked up once: QCPAxisRect::axis searches a hash, and points ask for them all the time
    QList<QCPAxis *> m_timeAxes;    // the shared rect's first, then the lanes'
    QList<QCPAxis *> m_valueAxes;   // in the same order
    QList<QCPAxis *> m_shownTimeAxes;
    QCPMarginGroup *m_margins;   // lines the lanes' axes up
    QCPLayoutGrid *m_legendRow;
    bool m_lanesShown = false;
};
