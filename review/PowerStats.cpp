// Mean electrical power of a span.
#include "review/PowerStats.h"

#include <algorithm>
#include <cmath>

namespace {

// The index of the next reading from index on, past the breaks.
qsizetype nextReading(const TPointSource &points, qsizetype index)
{
    // Skips NaN breaks, so it can stop at points.Size().
    while (index < points.Size() && std::isnan(points.Y(index)))
        ++index;
    return index;
}

// The latest reading before index, past the breaks; NaN when there is none.
double latestBefore(const TPointSource &points, qsizetype index)
{
    // Walks back from index - 1. Without an earlier reading the result is NaN, and so is the
    // product that uses it.
    for (qsizetype i = qMin(index, points.Size()) - 1; i >= 0; --i) {
        const double y = points.Y(i);
        if (!std::isnan(y))
            return y;
    }
    return std::nan("");
}

constexpr double kSecondsPerDay = 86400.0;

} // namespace

void TPowerStats::AddLine(bool hasV, bool hasA, qsizetype vIndex, qsizetype aIndex, double power, double time,
                          bool afterGap)
{
    const qsizetype line = m_values.Size();
    const uint32_t code = (hasV ? kHasV : 0) | (hasA ? kHasA : 0);
    const int slot = int(line % kLinesPerBlock);
    const Line here{time, power};
    // No trapezoid is added across a device gap or before the first line. A gap line is kept so
    // that EnergyAt can skip it in the same way.
    if (afterGap && line > 0)
        m_gapLines.push_back(line);
    else if (line > 0)
        m_integral += Trapezoid(m_last, here);
    m_last = here;
    // A block's first line stores where its V and A readings start and the integral up to and
    // including that line.
    if (slot == 0) {
        m_blocks.Append(Block{uint32_t(vIndex), uint32_t(aIndex), 0});
        m_energy.Append(m_integral);
    }
    // Slot 5, for example, takes bits 10 and 11.
    m_blocks.Last().Codes |= code << (2 * slot);
    m_values.Append(power);
}

// W s; a product too large for a double adds nothing.
double TPowerStats::Trapezoid(const Line &from, const Line &to)
{
    // Times are in days, so the product is scaled to seconds to give W s.
    const double area = (from.Power + to.Power) / 2 * (to.Time - from.Time) * kSecondsPerDay;
    return std::isfinite(area) ? area : 0;
}

bool TPowerStats::AfterGap(qsizetype line) const
{
    return std::binary_search(m_gapLines.begin(), m_gapLines.end(), line);
}

// The same sums in the same order as AddLine made them: spans add up to the whole run exactly.
double TPowerStats::EnergyAt(qsizetype line, const TPointSource &v, const TPointSource &a) const
{
    const qsizetype block = line / kLinesPerBlock;
    Line lines[kLinesPerBlock];
    Decode(block, v, a, lines);
    double integral = m_energy[block];
    for (int j = 1; j <= int(line % kLinesPerBlock); ++j) {
        if (!AfterGap(block * kLinesPerBlock + j))
            integral += Trapezoid(lines[j - 1], lines[j]);
    }
    return integral;
}

std::optional<double> TPowerStats::EnergyBetween(const TPointSource &v, const TPointSource &a, double from,
                                                 double to) const
{
    // The negated test also turns away a NaN bound.
    if (m_blocks.IsEmpty() || !(from <= to))
        return std::nullopt;
    const qsizetype first = FirstLine(v, a, from, false);
    const qsizetype end = FirstLine(v, a, to, true);
    if (first >= end)
        return std::nullopt;
    // The difference holds the trapezoids ending at lines first + 1 to end - 1, all of which lie
    // in the span.
    return EnergyAt(end - 1, v, a) - EnergyAt(first, v, a);
}

int TPowerStats::Decode(qsizetype block, const TPointSource &v, const TPointSource &a, Line *lines) const
{
    const Block &b = m_blocks[block];
    // The last block may hold fewer than 16 lines.
    const int count = int(qMin<qsizetype>(kLinesPerBlock, m_values.Size() - block * kLinesPerBlock));
    qsizetype vi = b.VStart;
    qsizetype ai = b.AStart;
    // vi and ai advance only on lines that carried that channel. A line without V gets its time
    // from its A reading, and the missing channel takes its latest earlier reading.
    for (int j = 0; j < count; ++j) {
        const uint32_t code = (b.Codes >> (2 * j)) & 3;
        double time = 0;
        double vValue = 0;
        double aValue = 0;
        if (code & kHasV) {
            vi = nextReading(v, vi);
            time = v.X(vi);
            vValue = v.Y(vi++);
        } else {
            vValue = latestBefore(v, vi);
        }
        if (code & kHasA) {
            ai = nextReading(a, ai);
            if (!(code & kHasV))
                time = a.X(ai);
            aValue = a.Y(ai++);
        } else {
            aValue = latestBefore(a, ai);
        }
        lines[j] = Line{time, vValue * aValue};
    }
    return count;
}

double TPowerStats::FirstTime(qsizetype block, const TPointSource &v, const TPointSource &a) const
{
    const Block &b = m_blocks[block];
    // Bit 0 of Codes is the V bit of the block's first line.
    if (b.Codes & kHasV)
        return v.X(nextReading(v, b.VStart));
    return a.X(nextReading(a, b.AStart));
}

qsizetype TPowerStats::FirstLine(const TPointSource &v, const TPointSource &a, double x, bool after) const
{
    // With after false this finds the first time at or after x; with after true, the first time
    // beyond x.
    const auto before = [x, after](double t) { return after ? t <= x : t < x; };
    // the last block whose first line lies before x holds the answer, or it is the next block's first
    qsizetype low = 0;
    qsizetype high = m_blocks.Size();
    // A binary search over the blocks' first times, which needs times that never decrease.
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (before(FirstTime(mid, v, a)))
            low = mid + 1;
        else
            high = mid;
    }
    // x lies at or before the first block's first line.
    if (low == 0)
        return 0;
    const qsizetype block = low - 1;
    Line lines[kLinesPerBlock];
    const int count = Decode(block, v, a, lines);
    int j = 0;
    // j may reach count, which gives the index of the next block's first line.
    while (j < count && before(lines[j].Time))
        ++j;
    return block * kLinesPerBlock + j;
}

TFigures TPowerStats::Between(const TPointSource &v, const TPointSource &a, double from, double to) const
{
    if (m_blocks.IsEmpty() || !(from <= to))
        return TFigures();
    const qsizetype first = FirstLine(v, a, from, false);
    const qsizetype end = FirstLine(v, a, to, true);
    // Consecutive requests inside one block decode it only once.
    qsizetype cached = -1;
    Line lines[kLinesPerBlock];
    // Range clips the indices and returns empty figures when first >= end.
    return m_values.Range(first, end, [&](qsizetype index) {
        const qsizetype block = index / kLinesPerBlock;
        if (block != cached) {
            Decode(block, v, a, lines);
            cached = block;
        }
        return lines[index % kLinesPerBlock].Power;
    });
}

size_t TPowerStats::MemoryBytes() const
{
    return m_blocks.MemoryBytes() + m_values.MemoryBytes() + m_energy.MemoryBytes()
           + m_gapLines.capacity() * sizeof(qsizetype);
}
