// The report of a run as one PDF, written by Qt's own PDF writer: the file, its start, duration
// and outcome, its configuration, the whole run's figures, the program and the safety trips when
// there were any, the whole run in lanes, the steps table and the curves of the steps files
// beside the recording. From a review window, or without a display from the command line.
#pragma once

#include <QString>

class TReviewWindow;

// A4 pages; the chart and the curves as pictures of this many pixels across.
constexpr int kReportChartWidthPx = 2000;
constexpr int kReportCurvesWidthPx = 1400;

// The report of the review's first run, whose files must all be read. The chart is drawn whole
// and in lanes for the report, and the user's view comes back afterwards. Written whole or not
// at all; false with *why when it cannot be written.
bool WriteRunReport(TReviewWindow &review, const QString &path, QString *why);

// For the command line (the application exists, on any platform, offscreen will do): reads the
// recording in a review that is never shown and writes its report to out, or when out is empty
// beside the recording under the first free of NAME.pdf, NAME-2.pdf, ... (never over a file);
// an out that exists is not replaced either. *written is the file written; false with *why.
bool WriteReportOf(const QString &recording, const QString &out, QString *written, QString *why);
