// Figures (count, sum, least and greatest value) of any index range of a long sequence of values
// without reading them all: sums and extremes over blocks of 16 values, 256, 4096 and so on,
// as the chart keeps its own extremes. The values themselves are not kept: the few of a block
// that a range cuts are read back from their owner. About 1.6 bytes a value.
#pragma once

#include "review/ChunkedVector.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

struct TFigures
{
    int64_t Count = 0;
    double Sum = 0;
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();

    void Add(double v)
    {
        ++Count;
        Sum += v;
        if (v < Min)
            Min = v;
        if (v > Max)
            Max = v;
    }
    void Add(const TFigures &other);
    // NaN without values.
    double Mean() const;
};

// A block takes its values in as they come at level 0 only; a block of a level above takes in
// its children as each is complete. The last block of a level is thus not yet whole above level
// 0, and a range that covers it reads its children instead.
class TBlockStats
{
public:
    static constexpr int kFanoutBits = 4;

    // A NaN is an element without a value (a break in a trace): it keeps its index and counts
    // in no figure.
    void Append(double value);
    // The same for count values, each stride doubles after the one before (a member of an
    // array of structs), with less work a value.
    void Append(const double *values, qsizetype count, qsizetype stride);
    qsizetype Size() const { return m_size; }

    // Figures of the elements [from, to), clipped to 0 .. Size(); valueAt(index) gives an
    // element's value, asked only for the elements of blocks the range cuts.
    template <typename ValueAt>
    TFigures Range(qsizetype from, qsizetype to, ValueAt valueAt) const;

    size_t MemoryBytes() const;

private:
    struct Block
    {
        double Sum;
        double Min;
        double Max;
    };
    static int Shift(int level) { return kFanoutBits * (level + 1); }
    static constexpr qsizetype kFanout = qsizetype(1) << kFanoutBits;
    static Block Empty()
    {
        return Block{0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    }
    // Folds the block just completed at level into its parent, and on up while parents complete.
    void Complete(int level);
    template <typename ValueAt>
    void Visit(int level, qsizetype block, qsizetype from, qsizetype to, ValueAt &valueAt, TFigures *out) const;
    static void AddBlock(const Block &block, TFigures *out);

    std::vector<TChunkedVector<Block>> m_levels;
    std::vector<qsizetype> m_gaps;   // indices of the NaN elements, ascending
    qsizetype m_size = 0;
};

template <typename ValueAt>
TFigures TBlockStats::Range(qsizetype from, qsizetype to, ValueAt valueAt) const
{
    TFigures out;
    from = qMax<qsizetype>(from, 0);
    to = qMin(to, m_size);
    if (from >= to)
        return out;
    const int top = int(m_levels.size()) - 1;
    for (qsizetype block = from >> Shift(top); block <= (to - 1) >> Shift(top); ++block)
        Visit(top, block, from, to, valueAt, &out);
    // the sums know no count: every element of the range, less the gaps in it
    const auto first = std::lower_bound(m_gaps.begin(), m_gaps.end(), from);
    const auto end = std::lower_bound(first, m_gaps.end(), to);
    out.Count = (to - from) - (end - first);
    return out;
}

template <typename ValueAt>
void TBlockStats::Visit(int level, qsizetype block, qsizetype from, qsizetype to, ValueAt &valueAt,
                        TFigures *out) const
{
    const qsizetype first = block << Shift(level);
    const qsizetype end = qMin(m_size, (block + 1) << Shift(level));
    if (end <= from || first >= to)
        return;
    // a block above level 0 holds only its complete children: the last one may miss some
    const bool whole = level == 0 || (block + 1) << Shift(level) <= m_size;
    if (first >= from && end <= to && whole) {
        AddBlock(m_levels[size_t(level)][block], out);
        return;
    }
    if (level == 0) {
        for (qsizetype i = qMax(first, from); i < qMin(end, to); ++i) {
            const double v = valueAt(i);
            if (v == v)   // not NaN
                out->Add(v);
        }
        return;
    }
    const qsizetype firstChild = block << kFanoutBits;
    const qsizetype endChild = qMin((m_size + (qsizetype(1) << Shift(level - 1)) - 1) >> Shift(level - 1),
                                    (block + 1) << kFanoutBits);
    for (qsizetype child = firstChild; child < endChild; ++child)
        Visit(level - 1, child, from, to, valueAt, out);
}
