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

// "<folder>/<name>-steps.csv" for the recording "<folder>/<name>.<suffix>" (or without suffix).
QString StepsFileName(const QString &recordingFile);

// The file's content: a header row and one row per result, UTF-8, '\n' line ends, fields
// quoted where RFC 4180 needs it. Numbers are the shortest text that reads back to the same
// double, with a '.'; a missing figure, and every summary figure of a ramp, is an empty cell.
QByteArray StepsCsv(const QVector<TStepResult> &steps, const TStartText &startText);

// Writes StepsCsv to the file through a temporary file: a failed write leaves no half file.
// False and *why ("Cannot write /x/run-steps.csv: No space left on device") when it failed.
bool WriteStepsFile(const QString &fileName, const QVector<TStepResult> &steps, const TStartText &startText,
                    QString *why);
