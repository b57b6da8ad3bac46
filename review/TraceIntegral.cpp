// A trace's integral over time.
#include "review/TraceIntegral.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kSecondsPerDay = 86400.0;
} // namespace

double TTraceIntegral::Trapezoid(double x0, double y0, double x1, double y1)
{
    // X is in days, so the width is scaled to seconds: Y values 2 and 4 one second apart give 3. A
    // non-finite area adds nothing.
    const double area = (y0 + y1) / 2 * (x1 - x0) * kSecondsPerDay;
    return std::isfinite(area) ? area : 0;
}

void TTraceIntegral::Append(const TRunPoint *points, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const TRunPoint &p = points[i];
        // A NaN Y is a break: no trapezoid spans it, and the next reading starts a new stretch.
        const bool reading = !std::isnan(p.Y);
        if (reading && m_hasLast)
            m_sum += Trapezoid(m_last.X, m_last.Y, p.X, p.Y);
        m_hasLast = reading;
        m_last = p;
        // At the first point of each block, the sum reached so far is stored; IntegralAt starts
        // from that stored value.
        if (m_size % kPointsPerBlock == 0)
            m_integral.Append(m_sum);
        ++m_size;
    }
}

// The same sums in the same order as Append made them.
double TTraceIntegral::IntegralAt(const TPointSource &points, qsizetype index) const
{
    // The block's stored sum covers everything up to the block's first point; the trapezoids from
    // there to index are recomputed from the source.
    const qsizetype first = index - index % kPointsPerBlock;
    double sum = m_integral[index / kPointsPerBlock];
    for (qsizetype i = first + 1; i <= index; ++i) {
        const double y0 = points.Y(i - 1);
        const double y1 = points.Y(i);
        if (!std::isnan(y0) && !std::isnan(y1))
            sum += Trapezoid(points.X(i - 1), y0, points.X(i), y1);
    }
    return sum;
}

std::optional<double> TTraceIntegral::Between(const TPointSource &points, double from, double to) const
{
    const qsizetype first = FirstIndexAtOrAfter(points, from);
    // end is clamped to the points taken, so end - 1 is the last point at or before to; no points
    // in range give no integral.
    const qsizetype end = std::min(FirstIndexAfter(points, to), m_size);
    if (first >= end)
        return std::nullopt;
    return IntegralAt(points, end - 1) - IntegralAt(points, first);
}
