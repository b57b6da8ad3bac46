// The steps file written beside a recording when a bench program ends or is stopped: one CSV
// row per step run, with its summary, for a spreadsheet.
#pragma once

#include "programs/StepSummary.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// Formats a step's start (ms, the time base the summaries were fed) as recordings show times.
using TStartText = std::function<QString(qint64 ms)>;

// Each run of a program in one recording gets a steps file of its own, never written over another.
constexpr int kMaxStepsFiles = 999;

// "<folder>/<name>-steps.csv" for the recording "<folder>/<name>.<suffix>" (or without suffix);
// for the second and later runs "<folder>/<name>-steps-<run>.csv".
QString StepsFileName(const QString &recordingFile, int run = 1);

// The file's content: a header row and one row per result, UTF-8, '\n' line ends, fields
// quoted where RFC 4180 needs it. Numbers are the shortest text that reads back to the same
// double, with a '.'; a missing figure, and every summary figure of a ramp, is an empty cell.
// Columns are only ever appended: ended, then Wh and mAh (drawn during the step, ramps too),
// then the figures of hold-rpm, sine and chirp steps. The ended column says "timeout" for a hold whose until was not met in its seconds. A chirp's
// row is followed by a row per band of its sweep: the step's number, "band N", the band's start
// and length, and only the response columns (response_hz, amplitude_ratio, phase_lag_deg),
// which a sine gives on its own row.
QByteArray StepsCsv(const QVector<TStepResult> &steps, const TStartText &startText);

// Writes StepsCsv beside the recording, as the first of its steps files that does not exist yet
// (never over a file), whole or not at all; *path is the file written. False and *why ("Cannot
// write /x/run-steps.csv: No space left on device") when it failed.
bool WriteStepsFile(const QString &recordingFile, const QVector<TStepResult> &steps, const TStartText &startText,
                    QString *path, QString *why);
