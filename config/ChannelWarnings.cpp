// Channel settings that make no sense, in words.
#include "config/ChannelWarnings.h"

#include "base/DecimalText.h"

#include <cmath>

QStringList ChannelWarnings(char tag, const TChannelConfig &group)
{
    const QString name = QString(QLatin1Char(tag));
    QStringList said;
    // The else-if gives a zero multiplier a single warning; NaN or infinity is reported as
    // ShortestText writes it.
    if (group.Mult == 0.0)
        said << QStringLiteral("%1: multiplier 0, every %1 reading would be 0").arg(name);
    else if (!std::isfinite(group.Mult))
        said << QStringLiteral("%1: multiplier %2, no %1 reading would be a number").arg(name, ShortestText(group.Mult));
    // Equal bounds also warn: a minimum of 5 with a maximum of 5.
    if (group.Min >= group.Max)
        said << QStringLiteral("%1: meter minimum %2 is not below its maximum %3, the meter cannot show a range")
                    .arg(name)
                    .arg(group.Min)
                    .arg(group.Max);
    // With kMaxShownDecimals 3, 4 decimals or -1 decimals each warn.
    if (group.Dec < 0 || group.Dec > kMaxShownDecimals)
        said << QStringLiteral("%1: %2 decimals, the read-outs show 0 to %3").arg(name).arg(group.Dec).arg(kMaxShownDecimals);
    // The checks do not depend on one another, so the list holds up to three entries, or none.
    return said;
}
