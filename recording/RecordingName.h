// Names of recording files: the local start time, and a number when that name is taken.
#pragma once

#include <QString>

#include <cstdint>

// "rotavolt-YYYYMMDD-HHMMSS.csv" for the local time of epochMs in a zone offsetSeconds east of
// UTC; attempt 2 and later add "-2", "-3" ... before ".csv".
QString RecordingFileName(int64_t epochMs, int32_t offsetSeconds, int attempt);
