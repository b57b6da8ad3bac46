// Points of one chart trace with their summaries.
#include "chart/PlotSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// The bounds of a summary without values: any real value is below kInf and above -kInf.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A break still counts for the block's times, but its value bounds are inverted, so HasValues() is
// false until a real value comes in.
PlotSummary SummaryOf(const PlotPoint &point)
{
    if (std::isnan(point.y))
        return PlotSummary{point.x, point.x, kInf, -kInf};
    return PlotSummary{point.x, point.x, point.y, point.y};
}

// A NaN value compares false and so leaves the value bounds alone.
void Include(PlotSummary &summary, const PlotPoint &point)
{
    summary.xMin = std::min(summary.xMin, point.x);
    summary.xMax = std::max(summary.xMax, point.x);
    if (point.y < summary.yMin)
        summary.yMin = point.y;
    if (point.y > summary.yMax)
        summary.yMax = point.y;
}

// Because a summary without values holds inf and -inf, merging it with min and max leaves the
// other's value bounds as they are.
void Include(PlotSummary &summary, const PlotSummary &other)
{
    summary.xMin = std::min(summary.xMin, other.xMin);
    summary.xMax = std::max(summary.xMax, other.xMax);
    summary.yMin = std::min(summary.yMin, other.yMin);
    summary.yMax = std::max(summary.yMax, other.yMax);
}

// A NaN y fails both comparisons, so it is ignored.
void IncludeValue(double y, double *min, double *max)
{
    if (y < *min)
        *min = y;
    if (y > *max)
        *max = y;
}

} // namespace

// A break's index is recorded before it is stored; indices only grow, so m_breaks stays ascending
// for the binary search in HasBreakIn.
bool PlotSeries::Append(double x, double y)
{
    if (!std::isfinite(x) || Size() >= kMaxSize)
        return false;
    if (std::isnan(y)) {
        if (IsEmpty() || std::isnan(m_points.Last().y))
            return false;
        m_breaks.push_back(Size());
    }
    const PlotPoint point{x, y};
    m_points.Append(point);
    summarise(point);
    return true;
}

// The points are filtered as in the single-point Append, but the summaries are rebuilt only once,
// from the first new index on.
qsizetype PlotSeries::Append(const PlotPoint *points, qsizetype count)
{
    const qsizetype before = Size();
    for (qsizetype i = 0; i < count; ++i) {
        const PlotPoint &p = points[i];
        if (!std::isfinite(p.x) || Size() >= kMaxSize)
            continue;
        if (std::isnan(p.y)) {
            if (IsEmpty() || std::isnan(m_points.Last().y))
                continue;
            m_breaks.push_back(Size());
        }
        m_points.Append(p);
    }
    if (Size() > before)
        summariseFrom(before);
    return Size() - before;
}

void PlotSeries::summariseFrom(qsizetype from)
{
    const qsizetype last = Size() - 1;
    // For example, 40 points with 20 of them new: at level 0 (shift 4) blocks 1 and 2 are computed
    // again; at level 1 (shift 8) block 0 is; level 1 already existed with one block, so the loop
    // ends there.
    for (size_t level = 0;; ++level) {
        const bool added = level == m_levels.size();
        if (added) {
            // On an empty series level 0 is added with nothing below it, so this test applies only
            // from level 1 up.
            if (level > 0 && m_levels[level - 1].Size() == 1)
                return;   // the level below has one block: it is the top
            m_levels.emplace_back();
        }
        ChunkedArray<PlotSummary, 10> &blocks = m_levels[level];
        const int shift = BlockShift(int(level));
        for (qsizetype block = added ? 0 : from >> shift; block <= last >> shift; ++block) {
            PlotSummary summary{};
            if (level == 0) {
                const qsizetype end = EndPoint(0, block);
                summary = SummaryOf(m_points[FirstPoint(0, block)]);
                for (qsizetype i = FirstPoint(0, block) + 1; i < end; ++i)
                    Include(summary, m_points[i]);
            } else {
                const ChunkedArray<PlotSummary, 10> &children = m_levels[level - 1];
                // The last block may have fewer than 16 children.
                const qsizetype end = std::min(children.Size(), (block + 1) << kFanoutBits);
                summary = children[FirstChild(block)];
                for (qsizetype child = FirstChild(block) + 1; child < end; ++child)
                    Include(summary, children[child]);
            }
            // Blocks that already exist are overwritten with the new summary; new ones are
            // appended.
            if (block < blocks.Size())
                blocks[block] = summary;
            else
                blocks.Append(summary);
        }
        if (level + 1 == m_levels.size() && blocks.Size() == 1)
            return;
    }
}

bool PlotSeries::AppendBreak()
{
    if (IsEmpty())
        return false;
    // It reuses the last point's time; Append refuses the break when the last point is already
    // one.
    return Append(m_points.Last().x, std::numeric_limits<double>::quiet_NaN());
}

void PlotSeries::Clear()
{
    m_points.Clear();
    // Swapping with an empty vector gives back the capacity, which clear() alone would keep.
    std::vector<ChunkedArray<PlotSummary, 10>>().swap(m_levels);
    std::vector<qsizetype>().swap(m_breaks);
}

// The point has just been stored. Each level's last block takes it in, or a new block starts
// with it; when the top level comes to hold two blocks, a level above it summarises both.
void PlotSeries::summarise(const PlotPoint &point)
{
    const qsizetype index = Size() - 1;
    for (int level = 0; level < LevelCount(); ++level) {
        ChunkedArray<PlotSummary, 10> &blocks = m_levels[size_t(level)];
        // A new block begins when the index is the first of one. Index 16 at level 0 (shift 4)
        // gives 1, equal to a block count of 1, so a second block starts. The top then holds two
        // blocks, and the branch below adds a level summarising both.
        if ((index >> BlockShift(level)) == blocks.Size())
            blocks.Append(SummaryOf(point));
        else
            Include(blocks.Last(), point);
    }
    if (m_levels.empty()) {
        m_levels.emplace_back();
        m_levels.back().Append(SummaryOf(point));
    } else if (m_levels.back().Size() > 1) {
        const ChunkedArray<PlotSummary, 10> &top = m_levels.back();
        PlotSummary all = top[0];
        Include(all, top[1]);
        m_levels.emplace_back();
        m_levels.back().Append(all);
    }
}

bool PlotSeries::HasBreakIn(qsizetype from, qsizetype to) const
{
    // Breaks are ascending, so the first break at or after from is the only one that can lie
    // before to.
    const auto it = std::lower_bound(m_breaks.begin(), m_breaks.end(), from);
    return it != m_breaks.end() && *it < to;
}

bool PlotSeries::KeyRange(double *min, double *max) const
{
    if (IsEmpty())
        return false;
    // The top level's single block covers every point.
    const PlotSummary &all = m_levels.back()[0];
    *min = all.xMin;
    *max = all.xMax;
    return true;
}

bool PlotSeries::ValueRange(double from, double to, double *min, double *max) const
{
    double low = kInf;
    double high = -kInf;
    if (!IsEmpty())
        ValueRangeOf(LevelCount() - 1, 0, from, to, &low, &high);
    // No value found leaves low at inf and high at -inf, which fails this test.
    if (!(low <= high))
        return false;
    *min = low;
    *max = high;
    return true;
}

void PlotSeries::ValueRangeOf(int level, qsizetype block, double from, double to, double *min,
                              double *max) const
{
    const PlotSummary &s = Summary(level, block);
    // A block with only breaks, or lying wholly outside [from, to], adds nothing.
    if (!s.HasValues() || s.xMax < from || s.xMin > to)
        return;
    // inside: the summary answers; values it cannot change are not worth a look
    if ((s.xMin >= from && s.xMax <= to) || (s.yMin >= *min && s.yMax <= *max)) {
        IncludeValue(s.yMin, min, max);
        IncludeValue(s.yMax, min, max);
        return;
    }
    // A block at level 0 that only partly overlaps the range is scanned point by point.
    if (level == 0) {
        const qsizetype end = EndPoint(0, block);
        for (qsizetype i = FirstPoint(0, block); i < end; ++i) {
            const PlotPoint &p = m_points[i];
            if (p.x >= from && p.x <= to)
                IncludeValue(p.y, min, max);
        }
        return;
    }
    const qsizetype end = EndChild(level, block);
    // A partly overlapping upper block is passed down to its children.
    for (qsizetype child = FirstChild(block); child < end; ++child)
        ValueRangeOf(level - 1, child, from, to, min, max);
}

size_t PlotSeries::MemoryBytes() const
{
    // Capacities rather than sizes, so memory that is reserved but not yet used is counted.
    size_t bytes = m_points.MemoryBytes() + m_breaks.capacity() * sizeof(qsizetype)
                   + m_levels.capacity() * sizeof(ChunkedArray<PlotSummary, 10>);
    for (const ChunkedArray<PlotSummary, 10> &level : m_levels)
        bytes += level.MemoryBytes();
    return bytes;
}
