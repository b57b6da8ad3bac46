// Line data of a trace as drawn: the points of a series reduced to at most four per pixel column,
// worked out from the block summaries, or (as the reference it must equal) from every point.
#pragma once

#include "chart/PlotSeries.h"

#include <QPointF>
#include <QVector>

// Pixel position of a coordinate on one axis: pxAtLower + (coord - lower) * pxPerUnit, held to
// within kFarPx of the origin so that painting never meets an infinite or huge coordinate.
struct AxisPixels
{
    static constexpr double kFarPx = 1e7;

    double lower = 0;
    double pxAtLower = 0;
    double pxPerUnit = 1;

    double Px(double coord) const;
};

// The plotting area as the reduction sees it: pixel columns are the whole pixels from left up to
// right; every point left of the area falls in one column of its own, and so does every point
// right of it.
struct LineView
{
    AxisPixels key;
    AxisPixels value;
    double left = 0;
    double right = 0;
};

// Consecutive points (in arrival order) that fall in the same column form a run; a run of one
// point gives that point, a longer one gives its first point, its least and its greatest value
// at the first point's column position, and its last point. A break ends the run and puts a
// point of NaN coordinates between the pieces. Pixel coordinates.
QVector<QPointF> LineFromEveryPoint(const PlotSeries &series, const LineView &view);
// The same line, reading only the summaries of the blocks that lie in one column and the points
// of the others. *line is overwritten; its capacity is reused.
void LineFromSummaries(const PlotSeries &series, const LineView &view, QVector<QPointF> *line);

// A run of several points as painted: its column's pixel from the least to the greatest value.
struct LineSpan
{
    double x;
    double top;
    double bottom;
};

// The line as painted, at half the cost of a polyline through every point of it: per piece, a
// polyline through the first and last point of each run (pieces apart by a NaN point as in
// line), and for each run of several points its span. Both are overwritten.
void SplitForPainting(const QVector<QPointF> &line, QVector<QPointF> *ends,
                      QVector<LineSpan> *spans);
