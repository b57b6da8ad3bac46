// Names of recording files.
#include "recording/RecordingName.h"

#include "recording/CsvText.h"

QString RecordingFileName(int64_t epochMs, int32_t offsetSeconds, int attempt)
{
    const TLocalTime t = LocalTimeOf(epochMs, offsetSeconds);
    // The local date and time are zero-padded to fixed widths, so names sort by start; attempt 3
    // adds "-3" before ".csv".
    QString name = QString::asprintf("rotavolt-%04lld%02d%02d-%02d%02d%02d", static_cast<long long>(t.Year),
                                     t.Month, t.Day, t.Hour, t.Minute, t.Second);
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + QLatin1String(".csv");
}
