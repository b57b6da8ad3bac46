// Figures of index ranges from block summaries.
#include "review/BlockStats.h"

#include "review/PointSource.h"

#include <cmath>

void TFigures::Add(const TFigures &other)
{
    // Count and Sum add; Min and Max take the wider of the two.
    Count += other.Count;
    Sum += other.Sum;
    Min = std::min(Min, other.Min);
    Max = std::max(Max, other.Max);
}

double TFigures::Mean() const
{
    // An empty range has no mean, so NaN is returned instead of dividing by zero.
    return Count > 0 ? Sum / double(Count) : std::numeric_limits<double>::quiet_NaN();
}

void TBlockStats::Append(double value)
{
    // A NaN is a gap: its index goes into m_gaps and it still takes a place in its block, but it
    // adds nothing to Sum, Min or Max.
    const bool gap = std::isnan(value);
    if (gap)
        m_gaps.push_back(m_size);
    if (m_levels.empty())
        m_levels.emplace_back();
    TChunkedVector<Block> &blocks = m_levels.front();
    // The mask needs kFanout to be a power of two: a new level-0 block opens at each multiple of
    // kFanout, and filling one completes it.
    if ((m_size & (kFanout - 1)) == 0)
        blocks.Append(Empty());
    if (!gap) {
        Block &b = blocks.Last();
        b.Sum += value;
        if (value < b.Min)
            b.Min = value;
        if (value > b.Max)
            b.Max = value;
    }
    ++m_size;
    if ((m_size & (kFanout - 1)) == 0)
        Complete(0);
}

void TBlockStats::Append(const double *values, qsizetype count, qsizetype stride)
{
    if (count <= 0)
        return;
    if (m_levels.empty())
        m_levels.emplace_back();
    qsizetype i = 0;
    while (i < count) {
        // Complete may add a level, which moves the levels: look the first up again each time
        TChunkedVector<Block> &blocks = m_levels.front();
        if ((m_size & (kFanout - 1)) == 0)
            blocks.Append(Empty());
        // the rest of the current block, summed in registers
        Block b = blocks.Last();
        const qsizetype room = kFanout - (m_size & (kFanout - 1));
        const qsizetype take = std::min(room, count - i);
        for (qsizetype k = 0; k < take; ++k) {
            // stride steps through interleaved input; a gap's index is m_size + k because m_size
            // moves only after the batch.
            const double v = values[(i + k) * stride];
            if (std::isnan(v)) {
                m_gaps.push_back(m_size + k);
                continue;
            }
            b.Sum += v;
            if (v < b.Min)
                b.Min = v;
            if (v > b.Max)
                b.Max = v;
        }
        blocks.Last() = b;
        m_size += take;
        i += take;
        if ((m_size & (kFanout - 1)) == 0)
            Complete(0);
    }
}

void TBlockStats::Complete(int level)
{
    // done is a copy because emplace_back below may move the levels and any reference into them.
    const Block done = m_levels[size_t(level)].Last();
    const size_t parent = size_t(level) + 1;
    if (m_levels.size() == parent)
        m_levels.emplace_back();
    TChunkedVector<Block> &parents = m_levels[parent];
    // the child's index within its parent, from how many children of the level there are
    const qsizetype child = m_levels[size_t(level)].Size() - 1;
    if ((child & (kFanout - 1)) == 0)
        parents.Append(Empty());
    Block &p = parents.Last();
    p.Sum += done.Sum;
    p.Min = std::min(p.Min, done.Min);
    p.Max = std::max(p.Max, done.Max);
    if ((child & (kFanout - 1)) == kFanout - 1)
        Complete(level + 1);
}

void TBlockStats::AddBlock(const Block &block, TFigures *out)
{
    // Count is left to the caller; only Sum, Min and Max come from the block.
    out->Sum += block.Sum;
    out->Min = std::min(out->Min, block.Min);
    out->Max = std::max(out->Max, block.Max);
}

size_t TBlockStats::MemoryBytes() const
{
    size_t bytes = m_gaps.capacity() * sizeof(qsizetype) + m_levels.capacity() * sizeof(TChunkedVector<Block>);
    for (const TChunkedVector<Block> &level : m_levels)
        bytes += level.MemoryBytes();
    return bytes;
}

qsizetype FirstIndexAtOrAfter(const TPointSource &points, double x)
{
    // Lower bound over X, which must not decrease with the index: for X 1,2,2,3 and x 2 it returns
    // 1, and Size() when every X is below x.
    qsizetype low = 0;
    qsizetype high = points.Size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (points.X(mid) < x)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

qsizetype FirstIndexAfter(const TPointSource &points, double x)
{
    // The same search with <=: for X 1,2,2,3 and x 2 it returns 3, so [FirstIndexAtOrAfter(a),
    // FirstIndexAfter(b)) spans the points with X in [a, b].
    qsizetype low = 0;
    qsizetype high = points.Size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (points.X(mid) <= x)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
