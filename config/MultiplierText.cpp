// How the configuration dialog shows a multiplier.
#include "config/MultiplierText.h"

#include "base/NumberText.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int kShownDecimals = 3;
constexpr int kMaxSignificant = 17;   // enough for every double to read back exactly
// "%.3f" of the largest double is 313 characters; "%.17g" is far shorter.
constexpr int kTextSize = 400;

QString format(const char *pattern, int precision, double v)
{
    char text[kTextSize];
    const locale_t previous = uselocale(CLocale());
    std::snprintf(text, sizeof text, pattern, precision, v);
    uselocale(previous);
    return QString::fromLatin1(text);
}

bool readsBack(const QString &text, double v)
{
    return ReadDecimal(text.toLatin1().constData()) == v;
}

} // namespace

QString MultiplierText(double mult)
{
    const QString fixed = format("%.*f", kShownDecimals, mult);
    if (!std::isfinite(mult) || readsBack(fixed, mult))
        return fixed;   // no text reads back to NaN or an infinity: the dialog keeps those as stored
    for (int digits = 1; digits < kMaxSignificant; ++digits) {
        const QString shortest = format("%.*g", digits, mult);
        if (readsBack(shortest, mult))
            return shortest;
    }
    return format("%.*g", kMaxSignificant, mult);
}
