// One trace of the strip chart: (time, value) points kept in the order they are added, drawn by
// the chart's PlotTrace.
#pragma once

#include "chart/PlotSeries.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class PlotTrace;

class TiPlotChannel : public QObject
{
    Q_OBJECT

public:
    // trace is owned by its QCustomPlot and must outlive the channel; TiPlot sees to that.
    // now gives the chart time of the present moment, which AddYNow stamps.
    TiPlotChannel(PlotTrace *trace, const QString &name, const QString &titleText,
                  const QColor &color, std::function<double()> now, QObject *parent = nullptr);

    QString Name() const;
    QString TitleText() const;   // the legend text
    QColor Color() const;
    PlotTrace *Trace() const;

    // Adds (present chart time, value): the chart's clock never runs back, so these points come
    // in time order whatever the wall clock does.
    void AddYNow(double value);
    // Adds (x days, y) after the points already there, whatever its time: points are kept in
    // the order they are added and never re-sorted. A time that is not finite is not kept; a
    // value that is NaN adds a break at x (see AddBreak).
    void AddXY(double x, double y);
    // Adds count points after those there, as AddXY adds each (a NaN value is a break), and
    // tells the chart once: a file's readings come by the hundred thousand. Returns how many
    // were kept.
    qsizetype AddPoints(const PlotPoint *points, qsizetype count);
    // Ends the trace at its last point: the next point starts a new piece, and no line joins
    // the two (a device that was away for a while). Stored as a point at the last point's time
    // with the value NaN. Nothing happens without points or right after a break.
    void AddBreak();
    // Removes every point and gives their memory back; the axes keep their ranges.
    void Clear();

    // Moves the whole trace along the time axis: a point's chart time is its time plus offset
    // (days). 0 at start.
    double KeyOffset() const;
    void SetKeyOffset(double offset);

    // Points in the order added, breaks included: Y(index) is NaN at a break; X is chart time,
    // the key offset included. Reading a point costs a few instructions whatever the count.
    // Time and value are NaN outside 0 <= index < Count().
    int Count() const;
    double X(int index) const;
    double Y(int index) const;

signals:
    void PointAdded(double x, double y);
    // AddPoints kept some; the last one kept (x, y), y NaN for a break.
    void PointsAdded(double x, double y);
    void KeyOffsetChanged();
    void BreakAdded();
    void Cleared();

private:
    PlotTrace *m_trace;
    QString m_name;
    QString m_titleText;
    QColor m_color;
    std::function<double()> m_now;
};
