// Characteristic curves from steps files: how a step's mean of V, A, RPM, C or power follows its
// set-point or its rpm, with the step's least and greatest reading as a bar. Pure.
#pragma once

#include "review/StepsTable.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

enum class TCurveX { Setpoint, RpmMean };
// The channels by TChannel, then the mean power.
enum class TCurveY { V, A, RPM, C, P };
constexpr int kCurveYCount = 5;

struct TCurvePoint
{
    int Step = 0;
    double X = 0;
    double Y = 0;
    std::optional<double> Min;   // the bar; the power has none
    std::optional<double> Max;
};

struct TCurve
{
    QString Name;                  // the steps file's name
    QVector<TCurvePoint> Points;   // by X, then by step
};

// The steps that have both figures (holds; a ramp has none), ordered by X.
TCurve MakeCurve(const TStepsTable &table, TCurveX x, TCurveY y);

// "Set-point", "RPM mean"; "V mean", ..., "P mean (W)".
QString CurveAxisTitle(TCurveX x);
QString CurveAxisTitle(TCurveY y);

// The curves as CSV: "run,file,step,<x>,<y>,<y>_min,<y>_max", numbers as in recordings.
QByteArray CurvesCsv(const QVector<TCurve> &curves, TCurveX x, TCurveY y);
