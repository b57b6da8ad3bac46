// The file a run report goes to when none is named: beside the recording, with its name and
// .pdf; never over a file that is there, so the first free of NAME.pdf, NAME-2.pdf, ... Pure:
// whether a file exists is asked of the caller.
#pragma once

#include <QString>

#include <functional>

constexpr int kMaxReportNumber = 999;

// Empty when all of them exist.
QString DefaultReportFile(const QString &recording, const std::function<bool(const QString &)> &exists);
