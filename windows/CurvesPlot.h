// Characteristic curves drawn on a QCustomPlot: a line with dots per run, its steps' least and
// greatest readings as bars, a legend naming the runs' steps files. On white, for paper too.
#pragma once

#include "review/Curves.h"

#include <QColor>
#include <QVector>

class QCustomPlot;

// The colour of the run-th curve (from 0), the same in the window, its pictures and the report.
QColor CurveColor(int run);

// Replaces what plot shows with the curves; the axes take in every point and bar.
void DrawCurves(QCustomPlot *plot, const QVector<TCurve> &curves, TCurveX x, TCurveY y);
