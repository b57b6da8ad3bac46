// What the step-summaries window shows of a step: the columns of the steps file, with numbers
// rounded for reading (the file keeps full precision), a point as decimal separator in every
// locale, and empty cells where there is no figure.
#pragma once

#include "acquisition/Channel.h"
#include "programs/StepSummary.h"

#include <QString>

enum TChannelFigure : int { cfMean, cfMin, cfMax, kChannelFigureCount };

enum TStepColumn : int {
    scStep,
    scCommand,
    scSetPoint,
    scStart,
    scDuration,
    scCount,
    scFirstChannel,   // mean, min, max of V, then of A, RPM and C
    scPower = scFirstChannel + kChannelFigureCount * kChannelCount,
    scRise,
    scSettling,
    scOvershoot,
    scEnded,
    scEnergy,   // drawn during the step, a ramp too
    scCharge,
    scSetPointMean,   // hold-rpm
    scSetPointSpread,
    scRpmErrorMean,
    scRpmErrorP99,
    scResponseHz,     // sine (a chirp's bands are in the steps file only)
    scAmplitudeRatio,
    scPhaseLag,
    kStepColumnCount
};

constexpr int ChannelColumn(TChannel channel, TChannelFigure figure)
{
    return scFirstChannel + kChannelFigureCount * channel + figure;
}

// The column's heading, on two lines where it is long ("V\nmean", "Rise\n(s)").
QString StepColumnTitle(int column);
// What the column holds, with its unit.
QString StepColumnTip(int column);
// Decimals a column's numbers are shown with; -1 for a column of text or whole numbers.
int StepColumnDecimals(int column);

// v rounded to decimals, with a point; never "-0" ("-0.004" with 2 decimals is "0.00").
QString RoundedText(double v, int decimals);
// A time from the start of the program: "0:07.5", "12:00.0", "1:02:03.4" (tenths of a second).
QString ElapsedText(qint64 ms);

// The text of one cell. Start: from programStart (ms, the start of the first step). A ramp has
// no summary: its count and every figure but its energy and charge are empty, as are figures a
// hold did not get.
QString StepCellText(const TStepResult &step, int column, qint64 programStart);
