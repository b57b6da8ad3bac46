// Points of one trace of a run as the statistics read them back: held by whoever draws them
// (the chart's series), so that no reading is stored twice.
#pragma once

#include <QtGlobal>

class TPointSource
{
public:
    virtual ~TPointSource() = default;

    virtual qsizetype Size() const = 0;
    // 0 <= index < Size(). Times never decrease with the index; a value of NaN is a break.
    virtual double X(qsizetype index) const = 0;
    virtual double Y(qsizetype index) const = 0;
};

// The first index whose time is at least x (Size() when none is).
qsizetype FirstIndexAtOrAfter(const TPointSource &points, double x);
// The first index whose time is beyond x (Size() when none is).
qsizetype FirstIndexAfter(const TPointSource &points, double x);
