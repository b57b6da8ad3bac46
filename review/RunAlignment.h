// Where runs compared in one review stand on the chart's time axis: aligned by their starts, or
// by the start of step 1 of their programs (two propellers through the same program), each
// moved further by the seconds the user nudges it. Pure.
#pragma once

#include <QVector>

enum class TAlignment { Start, Step1 };

// What a run offers to align by, in run time (days).
struct TRunAnchor
{
    double OriginChartDays = 0;   // chart time of run time 0 (TRunFacts::OriginChartDays)
    double FirstX = 0;            // its first row
    double Step1X = 0;            // step 1 of its program; NaN without one
};

struct TRunPlacement
{
    double Offset = 0;        // chart days added to run time
    bool ByStart = false;     // asked for step 1 and aligned by start: this run or the first has no step 1
};

// The first run stays at its own clock (its labels show its time of day); the others are moved
// onto it. nudgeSeconds: one per run (missing ones count 0); positive moves a run later.
QVector<TRunPlacement> PlaceRuns(const QVector<TRunAnchor> &runs, TAlignment alignment,
                                 const QVector<double> &nudgeSeconds);
