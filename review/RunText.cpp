// A run in words.
#include "review/RunText.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>

#include <cmath>

// A negative or NaN duration is shown as 0, since the negated comparison is true for both.
QString DurationText(double seconds)
{
    if (!(seconds >= 0))
        seconds = 0;
    if (seconds < 60)
        return QObject::tr("%1 s").arg(seconds, 0, 'f', 1);
    // From a minute on, the time is rounded to whole seconds and split: 725.4 rounds to 725,
    // giving h 0, min 12 and s 5, shown as "12 min 05 s".
    const qint64 whole = qint64(std::llround(seconds));
    const qint64 h = whole / 3600;
    const qint64 min = whole / 60 % 60;
    const qint64 s = whole % 60;
    if (h == 0)
        return QObject::tr("%1 min %2 s").arg(min).arg(s, 2, 10, QLatin1Char('0'));
    return QObject::tr("%1 h %2 min %3 s").arg(h).arg(min, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString RunTimeText(const TRunFacts &facts, double x)
{
    // x is run time in days, so it is turned into milliseconds and added to the origin's epoch
    // instant; the origin's own offset, not the local zone, sets the shown time.
    const qint64 ms = facts.Origin.EpochMs + qint64(std::llround(x * 86400000.0));
    const int offset = facts.Origin.UtcOffsetSeconds;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(offset));
    // The offset is written as sign and zero-padded hours and minutes of its absolute value: -5400
    // seconds is 90 minutes, "-01:30". Leftover seconds are dropped.
    const int minutes = std::abs(offset) / 60;
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
           + QStringLiteral("%1%2:%3")
                 .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString EndedText(const TRunFacts &facts)
{
    if (facts.Kind == TReviewKind::SavedData)
        return QObject::tr("saved chart data");
    if (facts.Stopped)
        return QObject::tr("stopped: %1").arg(facts.StopDetail.isEmpty() ? QObject::tr("stop row") : facts.StopDetail);
    return QObject::tr("cut short: no stop row (the recorder was killed, crashed or lost power)");
}

QStringList LeftOutTexts(const TRunFacts &facts)
{
    QStringList texts;
    if (facts.Faults > 0) {
        QStringList named;
        for (const TNamedFault &fault : facts.NamedFaults)
            named << QObject::tr("line %1: %2").arg(fault.Line).arg(QLatin1String(RowFaultText(fault.Fault)));
        // An ellipsis marks that more rows failed than are named.
        if (facts.Faults > facts.NamedFaults.size())
            named << QObject::tr("...");
        const QString what = facts.Faults == 1 ? QObject::tr("1 row could not be read and is left out")
                                               : QObject::tr("%1 rows could not be read and are left out").arg(facts.Faults);
        texts << QStringLiteral("%1 (%2)").arg(what, named.join(QStringLiteral("; ")));
    }
    if (facts.Torn)
        texts << QObject::tr("the last row was cut short and is left out");
    if (facts.TrailingZeroBytes > 0)
        texts << QObject::tr("%1 NUL bytes at the end (a power loss) are left out").arg(facts.TrailingZeroBytes);
    if (!facts.ReadError.isEmpty())
        texts << QObject::tr("reading stopped: %1").arg(facts.ReadError);
    return texts;
}
