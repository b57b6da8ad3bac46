// Steps files for the review's tests, made as a bench program makes them: its steps summarised
// line by line by TStepSummary and written by WriteStepsFile beside a recording's name.
#pragma once

#include "programs/StepsFile.h"
#include "programs/StepSummary.h"

#include <QtTest>

#include <cmath>

// A hold of 30 s at setPoint whose readings are rpm = rpmPerSetPoint x setPoint (+-spread),
// V 12, A = setPoint / 10 (+-spread / 100), C 20 + setPoint / 2, one line a second.
inline TStepResult HoldResult(int step, int setPoint, double rpmPerSetPoint, double spread)
{
    TBenchStep hold{TStepKind::Hold, setPoint, 30, 0};
    TStepSummary summary(step, hold, qint64(step) * 30000, std::nullopt, false);
    for (int s = 0; s < 30; ++s) {
        TLineReadings line;
        const double swing = (s % 2 == 0 ? 1 : -1) * spread;
        const double values[kChannelCount] = {12, setPoint / 10.0 + swing / 100, rpmPerSetPoint * setPoint + swing,
                                              20 + setPoint / 2.0};
        for (int ch = 0; ch < kChannelCount; ++ch) {
            line.Value[ch] = values[ch];
            line.Present[ch] = true;
        }
        summary.AddLine(qint64(step) * 30000 + s * 1000, line);
    }
    summary.Finish(qint64(step + 1) * 30000);
    return summary.Result();
}

inline TStepResult RampResult(int step, int setPoint)
{
    TStepSummary summary(step, TBenchStep{TStepKind::Ramp, setPoint, 10, 0}, qint64(step) * 30000, std::nullopt, true);
    summary.Finish(qint64(step) * 30000 + 10000);
    return summary.Result();
}

// Steps 20, 40, a ramp, 60, 80; written beside recording; the path written.
inline QString WriteSteps(const QString &recording, double rpmPerSetPoint, double spread)
{
    const QVector<TStepResult> steps = {HoldResult(1, 20, rpmPerSetPoint, spread), HoldResult(2, 40, rpmPerSetPoint, spread),
                                        RampResult(3, 60), HoldResult(4, 60, rpmPerSetPoint, spread),
                                        HoldResult(5, 80, rpmPerSetPoint, spread)};
    QString path;
    QString why;
    const bool written = WriteStepsFile(recording, steps, [](qint64 ms) { return QString::number(ms); }, &path, &why);
    if (!written)
        qWarning("%s", qPrintable(why));
    return written ? path : QString();
}
