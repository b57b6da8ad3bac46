// Figures of index ranges from block summaries.
#include "review/BlockStats.h"

#include "review/PointSource.h"

#include <cmath>

void TFigures::Add(const TFigures &other)
{
    Count += other.Count;
    Sum += other.Sum;
    Min = std::min(Min, other.Min);
    Max = std::max(Max, other.Max);
}

double TFigures::Mean() const
{
    return Count > 0 ? Sum / double(Count) : std::numeric_limits<double>::quiet_NaN();
}

// Each level's last block takes the value in, or a new block starts with it; a level above the
// top is added when the top comes to hold two blocks, so the top always covers everything.
void TBlockStats::Append(double value)
{
    const bool gap = std::isnan(value);
    if (gap)
        m_gaps.push_back(m_size);
    const Block own = gap ? Block{0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}
                          : Block{value, value, value};
    const qsizetype index = m_size++;
    for (size_t level = 0; level < m_levels.size(); ++level) {
        TChunkedVector<Block> &blocks = m_levels[level];
        if ((index >> Shift(int(level))) == blocks.Size()) {
            blocks.Append(own);
        } else if (!gap) {
            Block &b = blocks.Last();
            b.Sum += value;
            if (value < b.Min)
                b.Min = value;
            if (value > b.Max)
                b.Max = value;
        }
    }
    if (m_levels.empty() || m_levels.back().Size() > 1) {
        Block all = own;
        if (!m_levels.empty()) {
            const TChunkedVector<Block> &top = m_levels.back();
            all = top[0];
            all.Sum += top[1].Sum;
            all.Min = std::min(all.Min, top[1].Min);
            all.Max = std::max(all.Max, top[1].Max);
        }
        m_levels.emplace_back();
        m_levels.back().Append(all);
    }
}

void TBlockStats::AddBlock(const Block &block, TFigures *out)
{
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
