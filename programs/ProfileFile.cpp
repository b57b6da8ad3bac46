// Throttle profiles read from CSV.
#include "programs/ProfileFile.h"

#include "base/DecimalText.h"
#include "base/TextFile.h"

#include <QStringList>

#include <cmath>

namespace {

// A point's time is counted in whole microseconds from the first row that has a set-point.
constexpr double kUsPerSecond = 1e6;
const QString kSetPointColumn = QStringLiteral("setpoint");
// These are tried in this order, and the first one the header has is used, so a header with both
// takes its time from elapsed_s.
const QString kTimeColumns[] = {QStringLiteral("elapsed_s"), QStringLiteral("seconds")};

// The fields of one CSV line, quotes as RFC 4180 writes them (a recording's line column has them).
QStringList fieldsOf(QStringView line)
{
    // Splits on commas outside quotes. A quote opens or closes quoting anywhere in a field and is
    // not kept, and a doubled quote inside quotes gives one quote: "a,""b""" gives the single
    // field a,"b".
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The field after the last comma is always added, so n commas give n + 1 fields, and an empty
    // line gives one empty field.
    fields << field;
    return fields;
}

QString lineError(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

} // namespace

QString ReadProfileText(const QString &text, QVector<TProfilePoint> *points)
{
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    // Without a header, the time is in the first column and the set-point in the second.
    int timeColumn = 0;
    int setPointColumn = 1;
    int first = 0;   // index of the first data line
    if (!lines.isEmpty()) {
        const QStringList header = fieldsOf(lines[0].trimmed());
        // A first line whose first field is not a plain decimal is taken as a header and skipped.
        // The columns are then found by exact, case-sensitive name.
        if (!ReadPlainDecimal(header.value(0).trimmed())) {
            first = 1;
            setPointColumn = int(header.indexOf(kSetPointColumn));
            timeColumn = -1;
            for (const QString &name : kTimeColumns) {
                if (timeColumn < 0)
                    timeColumn = int(header.indexOf(name));
            }
            if (setPointColumn < 0 || timeColumn < 0)
                return QStringLiteral("line 1: no %1 column beside elapsed_s or seconds").arg(kSetPointColumn);
        }
    }

    QVector<TProfilePoint> read;
    double startSeconds = 0;
    double lastSeconds = 0;
    int lastSetPoint = 0;
    for (int i = first; i < lines.size(); ++i) {
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = fieldsOf(line);
        // A row too short to reach the set-point column also reads as empty here, so it is skipped
        // before its time is checked.
        const QString setPointText = fields.value(setPointColumn).trimmed();
        if (setPointText.isEmpty())
            continue;
        const QString timeText = fields.value(timeColumn).trimmed();
        const std::optional<double> seconds = ReadPlainDecimal(timeText);
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
            return lineError(i + 1, QStringLiteral("seconds \"%1\" is not a number from 0").arg(timeText));
        int setPoint = 0;
        const QString error = ReadSetPointWord(setPointText, &setPoint);
        if (!error.isEmpty())
            return lineError(i + 1, error);
        // Times are counted from the first row with a set-point; an equal time does not count as
        // going back.
        if (read.isEmpty()) {
            startSeconds = *seconds;
        } else if (*seconds < lastSeconds) {
            return lineError(i + 1, QStringLiteral("seconds %1 go back (before %2)").arg(timeText, ShortestText(lastSeconds)));
        }
        if (*seconds - startSeconds > kMaxStepSeconds)
            return lineError(i + 1, QStringLiteral("the profile lasts more than %1 s").arg(PlainDecimalText(kMaxStepSeconds)));
        const qint64 us = std::llround((*seconds - startSeconds) * kUsPerSecond);
        // Only changes are kept: rows at 0 s with 20, 1 s with 20 and 2 s with 30 give points at 0
        // us (20) and 2000000 us (30).
        if (read.isEmpty() || setPoint != lastSetPoint)
            read.append({us, setPoint});
        lastSeconds = *seconds;
        lastSetPoint = setPoint;
    }
    if (read.isEmpty())
        return QStringLiteral("no set-point in it");
    // The length runs to the last row read, repeated set-points included. With a further row at 3
    // s with 30, the point 3000000 us (30) is added; rows all at one time are refused.
    const qint64 endUs = std::llround((lastSeconds - startSeconds) * kUsPerSecond);
    if (endUs <= 0)
        return QStringLiteral("it lasts no time");
    if (read.last().Us != endUs)
        read.append({endUs, lastSetPoint});
    *points = read;
    return {};
}

QString ReadProfileFile(const QString &fileName, QVector<TProfilePoint> *points)
{
    QString why;
    const std::optional<QByteArray> bytes = ReadSmallFile(fileName, kMaxProfileFileSize, &why);
    if (!bytes)
        return QStringLiteral("cannot be read: ") + why;
    return ReadProfileText(QString::fromUtf8(*bytes), points);
}
