// Line data of a trace as drawn.
#include "platform/PlotLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Every point left of the area shares this one column, and every point right of it shares the
// next, so points outside collapse into one run per side.
constexpr qint64 kBeforeArea = std::numeric_limits<qint64>::min();
constexpr qint64 kAfterArea = std::numeric_limits<qint64>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gathers runs of points in one column and writes each run out when the next one starts. Both
// reductions feed it, so they differ only in how they find the runs.
class Reducer
{
public:
    Reducer(const LineView &view, QVector<QPointF> *line) : m_view(view), m_line(line)
    {
        m_line->clear();
    }

    // Returns the pixel column as the floor of the pixel x: px 12.7 gives column 12, and px
    // exactly at right counts as kAfterArea.
    qint64 ColumnOf(double x) const
    {
        const double px = m_view.key.Px(x);
        if (px < m_view.left)
            return kBeforeArea;
        if (px >= m_view.right)
            return kAfterArea;
        return qint64(std::floor(px));
    }

    void AddPoint(const PlotPoint &point)
    {
        // A NaN value marks a break in the trace.
        if (std::isnan(point.y)) {
            AddBreak();
            return;
        }
        const QPointF px(m_view.key.Px(point.x), m_view.value.Px(point.y));
        Add(ColumnOf(point.x), px, px, px.y(), px.y(), 1);
    }

    // count points, none a break, all in column, from first to last with values yMin .. yMax.
    void AddRun(qint64 column, const PlotPoint &first, const PlotPoint &last, double yMin,
                double yMax, qsizetype count)
    {
        // The pixel of yMin can lie above or below that of yMax, so the two are ordered before
        // they are stored.
        const double a = m_view.value.Px(yMin);
        const double b = m_view.value.Px(yMax);
        Add(column, QPointF(m_view.key.Px(first.x), m_view.value.Px(first.y)),
            QPointF(m_view.key.Px(last.x), m_view.value.Px(last.y)), std::min(a, b),
            std::max(a, b), count);
    }

    void Finish()
    {
        Flush();
        // Drops a trailing break marker, so the line never ends on a NaN pair.
        if (!m_line->isEmpty() && std::isnan(m_line->last().x()))
            m_line->removeLast();
    }

private:
    struct Run
    {
        qint64 column = 0;
        QPointF first;
        QPointF last;
        double pyMin = 0;
        double pyMax = 0;
        qsizetype count = 0;   // 0: no run open
    };

    void Add(qint64 column, QPointF first, QPointF last, double pyMin, double pyMax,
             qsizetype count)
    {
        // A point or run in the open column extends it: the first point stays, the last moves on,
        // and the pixel span widens.
        if (m_run.count > 0 && m_run.column == column) {
            m_run.last = last;
            m_run.pyMin = std::min(m_run.pyMin, pyMin);
            m_run.pyMax = std::max(m_run.pyMax, pyMax);
            m_run.count += count;
            return;
        }
        Flush();
        m_run = Run{column, first, last, pyMin, pyMax, count};
    }

    void AddBreak()
    {
        Flush();
        // At most one NaN pair between drawn segments, and none at the start of the line.
        if (!m_line->isEmpty() && !std::isnan(m_line->last().x()))
            m_line->append(QPointF(kNaN, kNaN));
    }

    void Flush()
    {
        if (m_run.count == 0)
            return;
        // A run of one point writes that point; a longer run writes four points: first, a vertical
        // stroke from pyMin to pyMax at first's x, then last. For example, 1000 points in column
        // 12 become 4 points.
        m_line->append(m_run.first);
        if (m_run.count > 1) {
            m_line->append(QPointF(m_run.first.x(), m_run.pyMin));
            m_line->append(QPointF(m_run.first.x(), m_run.pyMax));
            m_line->append(m_run.last);
        }
        m_run.count = 0;
    }

    const LineView &m_view;
    QVector<QPointF> *m_line;
    Run m_run;
};

// A block that lies in one column without a break is one run; any other is looked into.
void Walk(const PlotSeries &series, Reducer &reducer, int level, qsizetype block)
{
    // The block's first point is block << BlockShift(level), and end is clipped to Size for the
    // last, partial block.
    const qsizetype first = block << PlotSeries::BlockShift(level);
    const qsizetype end = std::min(series.Size(), first + PlotSeries::BlockSize(level));
    const PlotSummary &summary = series.Summary(level, block);
    const qint64 column = reducer.ColumnOf(summary.xMin);
    // A whole block in one column with no break becomes one run built from its summary, without
    // reading the points inside.
    if (column == reducer.ColumnOf(summary.xMax) && !series.HasBreakIn(first, end)) {
        reducer.AddRun(column, series.Point(first), series.Point(end - 1), summary.yMin,
                       summary.yMax, end - first);
        return;
    }
    // At the lowest level the points are fed one by one.
    if (level == 0) {
        for (qsizetype i = first; i < end; ++i)
            reducer.AddPoint(series.Point(i));
        return;
    }
    // The children of block are block << kFanoutBits up to (block + 1) << kFanoutBits, clipped to
    // the block count of the level below.
    const qsizetype childEnd =
        std::min(series.BlockCount(level - 1), (block + 1) << PlotSeries::kFanoutBits);
    for (qsizetype child = block << PlotSeries::kFanoutBits; child < childEnd; ++child)
        Walk(series, reducer, level - 1, child);
}

} // namespace

double AxisPixels::Px(double coord) const
{
    // Clamping to ±kFarPx keeps far off coordinates finite for the drawing.
    return std::clamp(pxAtLower + (coord - lower) * pxPerUnit, -kFarPx, kFarPx);
}

QVector<QPointF> LineFromEveryPoint(const PlotSeries &series, const LineView &view)
{
    QVector<QPointF> line;
    Reducer reducer(view, &line);
    // Feeds every point with no summaries; the output has the same shape as LineFromSummaries.
    for (qsizetype i = 0; i < series.Size(); ++i)
        reducer.AddPoint(series.Point(i));
    reducer.Finish();
    return line;
}

void LineFromSummaries(const PlotSeries &series, const LineView &view, QVector<QPointF> *line)
{
    Reducer reducer(view, line);
    // The descent starts at block 0 of the highest level.
    if (!series.IsEmpty())
        Walk(series, reducer, series.LevelCount() - 1, 0);
    reducer.Finish();
}
