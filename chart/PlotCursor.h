// Data cursor of the strip chart: a vertical line through the point it reads, a marker on that
// point and a box with the reading beside it, on a chart layer of their own so that moving the
// cursor redraws that layer only, not the traces.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QtGlobal>

class PlotTrace;
class QCPAxis;
class QCPItemStraightLine;
class QCPItemText;
class QCPItemTracer;
class QCPLayer;
class QCustomPlot;

// A point read by the cursor: the channel's index and the point's time in days and value.
// channel is -1 when there is no point to read.
struct PlotReading
{
    int channel = -1;
    double x = 0;
    double y = 0;
};

// Index of the point of trace nearest to pixel (widget coordinates of the chart), the distance
// measured in pixels on the trace's axes; -1 for a trace without points. Breaks are never
// nearest; of points equally near, any one. *distancePx receives the distance. The points
// may lie in any order: the search descends the series' summaries, nearest block first, and
// leaves out blocks that cannot hold a nearer point.
qsizetype NearestPointIndex(const PlotTrace &trace, const QPointF &pixel, double *distancePx);

class PlotCursor
{
public:
    static constexpr double kMarkerSizePx = 8;
    static constexpr double kLabelGapPx = 6;   // between the marker and the box
    static constexpr const char *kLayerName = "cursor";

    // Adds the cursor's items to plot, which owns them; the cursor must not outlive plot.
    // Hidden at creation.
    explicit PlotCursor(QCustomPlot *plot);
    PlotCursor(const PlotCursor &) = delete;
    PlotCursor &operator=(const PlotCursor &) = delete;

    bool IsVisible() const;
    void SetVisible(bool visible);

    PlotReading Reading() const;
    QString Text() const;
    // Puts the line and the marker (in color) on the point read, placed on the given axes, and
    // text in the box, on the side of the point facing the middle of the axes' rect. A reading
    // of channel -1 leaves the cursor without line, marker or box until the next reading.
    void SetReading(const PlotReading &reading, const QString &text, const QColor &color,
                    QCPAxis *keyAxis, QCPAxis *valueAxis);

private:
    void showItems();
    void placeLabel(const QCPAxis *keyAxis, const QCPAxis *valueAxis);

    QCustomPlot *m_plot;
    QCPLayer *m_layer;
    QCPItemStraightLine *m_line;
    QCPItemTracer *m_marker;
    QCPItemText *m_label;
    PlotReading m_reading;
    bool m_visible = false;
};
