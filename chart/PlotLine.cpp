// Line data of a trace as drawn.
#include "chart/PlotLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kBeforeArea = std::numeric_limits<qint64>::min();
constexpr qint64 kAfterArea = std::numeric_limits<qint64>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gathers runs of points in one column and writes each run out when the next one starts. Both
// reductions feed it, so they differ only in how they find the runs. A run keeps the indices of
// its first and last points and its least and greatest value, and is turned into pixels when
// written: the mapping keeps order, so those values map to the least and greatest pixel row.
// Points are read only then, which spares a walk over the summaries a cache miss per block.
class Reducer
{
public:
    Reducer(const PlotSeries &series, const LineView &view, QVector<QPointF> *line)
        : m_series(series), m_view(view), m_line(line)
    {
        m_line->clear();
    }

    // The pixel column of time x: floor of its pixel position inside the area.
    qint64 ColumnOf(double x) const
    {
        const double px = m_view.key.Px(x);
        if (px < m_view.left)
            return kBeforeArea;
        if (px >= m_view.right)
            return kAfterArea;
        const qint64 column = qint64(px);   // truncation, cheaper than floor ...
        return double(column) > px ? column - 1 : column;   // ... and corrected below zero
    }

    void AddPoint(qsizetype index)
    {
        const PlotPoint &point = m_series.Point(index);
        if (std::isnan(point.y))
            AddBreak();
        else
            Add(ColumnOf(point.x), index, index, point.y, point.y);
    }

    // The points first .. last, none a break, all in column, with values yMin .. yMax.
    void AddRun(qint64 column, qsizetype first, qsizetype last, double yMin, double yMax)
    {
        Add(column, first, last, yMin, yMax);
    }

    void Finish()
    {
        Flush();
        if (!m_line->isEmpty() && std::isnan(m_line->last().x()))
            m_line->removeLast();
    }

private:
    struct Run
    {
        bool open = false;
        qint64 column = 0;
        qsizetype first = 0;
        qsizetype last = 0;
        double yMin = 0;
        double yMax = 0;
    };

    void Add(qint64 column, qsizetype first, qsizetype last, double yMin, double yMax)
    {
        if (m_run.open && m_run.column == column) {
            m_run.last = last;
            m_run.yMin = std::min(m_run.yMin, yMin);
            m_run.yMax = std::max(m_run.yMax, yMax);
            return;
        }
        Flush();
        m_run = Run{true, column, first, last, yMin, yMax};
    }

    void AddBreak()
    {
        Flush();
        if (!m_line->isEmpty() && !std::isnan(m_line->last().x()))
            m_line->append(QPointF(kNaN, kNaN));
    }

    void Flush()
    {
        if (!m_run.open)
            return;
        const PlotPoint &first = m_series.Point(m_run.first);
        const double x = m_view.key.Px(first.x);
        m_line->append(QPointF(x, m_view.value.Px(first.y)));
        if (m_run.last != m_run.first) {
            const PlotPoint &last = m_series.Point(m_run.last);
            const double a = m_view.value.Px(m_run.yMin);
            const double b = m_view.value.Px(m_run.yMax);
            m_line->append(QPointF(x, std::min(a, b)));
            m_line->append(QPointF(x, std::max(a, b)));
            m_line->append(QPointF(m_view.key.Px(last.x), m_view.value.Px(last.y)));
        }
        m_run.open = false;
    }

    const PlotSeries &m_series;
    const LineView &m_view;
    QVector<QPointF> *m_line;
    Run m_run;
};

// A block that lies in one column without a break is one run; any other is looked into.
void Walk(const PlotSeries &series, Reducer &reducer, int level, qsizetype block)
{
    const qsizetype first = PlotSeries::FirstPoint(level, block);
    const qsizetype end = series.EndPoint(level, block);
    const PlotSummary &summary = series.Summary(level, block);
    const qint64 column = reducer.ColumnOf(summary.xMin);
    if (column == reducer.ColumnOf(summary.xMax) && !series.HasBreakIn(first, end)) {
        reducer.AddRun(column, first, end - 1, summary.yMin, summary.yMax);
        return;
    }
    if (level == 0) {
        for (qsizetype i = first; i < end; ++i)
            reducer.AddPoint(i);
        return;
    }
    const qsizetype childEnd = series.EndChild(level, block);
    for (qsizetype child = PlotSeries::FirstChild(block); child < childEnd; ++child)
        Walk(series, reducer, level - 1, child);
}

} // namespace

double AxisPixels::Px(double coord) const
{
    return std::clamp(pxAtLower + (coord - lower) * pxPerUnit, -kFarPx, kFarPx);
}

QVector<QPointF> LineFromEveryPoint(const PlotSeries &series, const LineView &view)
{
    QVector<QPointF> line;
    Reducer reducer(series, view, &line);
    for (qsizetype i = 0; i < series.Size(); ++i)
        reducer.AddPoint(i);
    reducer.Finish();
    return line;
}

void LineFromSummaries(const PlotSeries &series, const LineView &view, QVector<QPointF> *line)
{
    Reducer reducer(series, view, line);
    if (!series.IsEmpty())
        Walk(series, reducer, series.LevelCount() - 1, 0);
    reducer.Finish();
}

// A run of several points is written as four points of which the first three share their x;
// runs next to each other lie in different columns, so that never happens otherwise.
void SplitForPainting(const QVector<QPointF> &line, QVector<QPointF> *ends,
                      QVector<LineSpan> *spans)
{
    ends->clear();
    spans->clear();
    const qsizetype count = line.size();
    qsizetype i = 0;
    while (i < count) {
        const QPointF &p = line[i];
        if (i + 3 < count && line[i + 1].x() == p.x() && line[i + 2].x() == p.x()) {
            spans->append(LineSpan{p.x(), line[i + 1].y(), line[i + 2].y()});
            ends->append(p);
            ends->append(line[i + 3]);
            i += 4;
        } else {
            ends->append(p);
            ++i;
        }
    }
}
