// The integral over time of one trace of a run, for any time span: the charge drawn from the A
// trace. Trapezoids between consecutive readings, none across a break (the device was away), as
// TEnergyMeter integrates live. The running integral is kept at every 16th point, the points
// between read back from the trace: 0.5 bytes a point.
#pragma once

#include "review/ChunkedVector.h"
#include "review/ParsedChunk.h"
#include "review/PointSource.h"

#include <optional>

class TTraceIntegral
{
public:
    // The trace's next points, as its sink keeps them (a NaN value is a break).
    void Append(const TRunPoint *points, qsizetype count);

    // Value x seconds between consecutive readings whose time lies in [from, to]; none without
    // a point there. points: the trace, as appended.
    std::optional<double> Between(const TPointSource &points, double from, double to) const;

    size_t MemoryBytes() const { return m_integral.MemoryBytes(); }

private:
    static constexpr qsizetype kPointsPerBlock = 16;

    double IntegralAt(const TPointSource &points, qsizetype index) const;
    static double Trapezoid(double x0, double y0, double x1, double y1);

    TChunkedVector<double> m_integral;   // up to each block's first point
    qsizetype m_size = 0;
    TRunPoint m_last{0, 0};
    bool m_hasLast = false;                // the point before is a reading
    double m_sum = 0;
};
