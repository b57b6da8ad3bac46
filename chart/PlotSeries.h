// Points of one chart trace, in the order they arrive, with min/max summaries over blocks of
// points at several levels so that a day of points is drawn, searched and ranged without reading
// every point.
#pragma once

#include "chart/ChunkedArray.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <vector>

struct PlotPoint
{
    double x;
    double y;   // NaN: a break (see PlotSeries)
};

// What a block of points holds: its least and greatest time and value. Breaks count for the
// times only; a block of breaks alone has yMin > yMax.
struct PlotSummary
{
    double xMin;
    double xMax;
    double yMin;
    double yMax;

    bool HasValues() const { return yMin <= yMax; }
};

// Storage: 16 bytes a point in chunks (ChunkedArray), plus a 32-byte summary per block of 16
// points, per 16 such blocks, and so on: about 18.2 bytes a point in all. Level k summarises
// blocks of 16^(k+1) points; the top level always has exactly one block, covering every point.
// A fan-out of 16 keeps the blocks looked into where a pixel column ends few.
//
// A break is a point whose value is NaN: it ends the trace at the point before it, and the next
// point starts a new piece. It is counted by Size() and read by X() and Y() like any point.
class PlotSeries
{
public:
    static constexpr int kFanoutBits = 4;
    static constexpr qsizetype kFanout = qsizetype(1) << kFanoutBits;
    // Size() stays an int for the chart's channels; at 16 bytes a point this is 34 GB.
    static constexpr qsizetype kMaxSize = std::numeric_limits<int>::max();

    // Appends (x, y) unless x is not finite, y is NaN right after a break or on an empty series
    // (there is nothing to end), or the series is full. Returns whether the point was kept.
    bool Append(double x, double y);
    // Appends each point as Append(x, y) does, and brings the summaries up to date once for all
    // of them: the same series as one call a point, for less work a point. Returns how many
    // were kept.
    qsizetype Append(const PlotPoint *points, qsizetype count);
    // Appends a break at the time of the last point; nothing on an empty series or after a break.
    bool AppendBreak();
    // Removes every point and gives the memory back.
    void Clear();

    qsizetype Size() const { return m_points.Size(); }
    bool IsEmpty() const { return m_points.IsEmpty(); }
    // 0 <= index < Size().
    const PlotPoint &Point(qsizetype index) const { return m_points[index]; }
    double X(qsizetype index) const { return m_points[index].x; }
    double Y(qsizetype index) const { return m_points[index].y; }
    // Whether a break lies at an index in [from, to).
    bool HasBreakIn(qsizetype from, qsizetype to) const;

    int LevelCount() const { return int(m_levels.size()); }
    qsizetype BlockCount(int level) const { return m_levels[size_t(level)].Size(); }
    const PlotSummary &Summary(int level, qsizetype block) const
    {
        return m_levels[size_t(level)][block];
    }
    // Points in a block of the level: 16, 256, ...
    static qsizetype BlockSize(int level) { return qsizetype(1) << BlockShift(level); }
    static int BlockShift(int level) { return kFanoutBits * (level + 1); }
    // A block's points are [FirstPoint, EndPoint); its blocks one level down, [FirstChild, EndChild).
    static qsizetype FirstPoint(int level, qsizetype block) { return block << BlockShift(level); }
    qsizetype EndPoint(int level, qsizetype block) const
    {
        return std::min(Size(), (block + 1) << BlockShift(level));
    }
    static qsizetype FirstChild(qsizetype block) { return block << kFanoutBits; }
    qsizetype EndChild(int level, qsizetype block) const
    {
        return std::min(BlockCount(level - 1), (block + 1) << kFanoutBits);
    }

    // Least and greatest time of all points; false when empty.
    bool KeyRange(double *min, double *max) const;
    // Least and greatest value of the points whose time lies in [from, to], breaks aside;
    // false when there is none.
    bool ValueRange(double from, double to, double *min, double *max) const;

    // Bytes held by the points, the summaries and the list of breaks.
    size_t MemoryBytes() const;

private:
    void summarise(const PlotPoint &point);
    // Summarises again every block that holds a point from index from on, at every level, and
    // adds levels until the top one has a single block.
    void summariseFrom(qsizetype from);
    void ValueRangeOf(int level, qsizetype block, double from, double to, double *min,
                      double *max) const;

    ChunkedArray<PlotPoint> m_points;
    std::vector<ChunkedArray<PlotSummary, 10>> m_levels;
    std::vector<qsizetype> m_breaks;   // indices of the breaks, ascending
};
