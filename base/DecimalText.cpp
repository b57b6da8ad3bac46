// Plain decimals read and written without the locale.
#include "base/DecimalText.h"

#include "base/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Long enough for any double in plain notation: 309 integer digits, a point, 767 fraction
// digits at the most (the smallest subnormal), a sign.
constexpr int kPlainTextSize = 1100;
constexpr int kShortestTextSize = 32;   // shortest form of any double: at most 24 characters

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSign(QChar c)
{
    return c == u'+' || c == u'-';
}

} // namespace

std::optional<double> ReadPlainDecimal(QStringView word)
{
    qsizetype i = 0;
    if (i < word.size() && isSign(word[i]))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < word.size(); ++i) {
        if (isDigit(word[i]))
            ++digits;
        else if (word[i] == u'.' && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    // only ASCII got this far; the C-locale reader rounds correctly and overflows to infinity
    return ReadDecimal(word.toLatin1().constData());
}

std::optional<qint64> ReadWholeNumber(QStringView word)
{
    qsizetype i = 0;
    const bool negative = !word.isEmpty() && word[0] == u'-';
    if (i < word.size() && isSign(word[i]))
        ++i;
    if (i == word.size())
        return std::nullopt;
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < word.size(); ++i) {
        if (!isDigit(word[i]))
            return std::nullopt;
        const int digit = word[i].unicode() - u'0';
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    // the negative end is one further out; saturating one short of it changes no range check
    return negative ? -value : value;
}

QString ShortestText(double v)
{
    char text[kShortestTextSize];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return QString::fromLatin1(text, result.ptr - text);
}

QString PlainDecimalText(double v)
{
    if (!std::isfinite(v))
        return ShortestText(v);
    if (v == 0.0)
        v = 0.0;   // drops the sign of negative zero
    char text[kPlainTextSize];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    return QString::fromLatin1(text, result.ptr - text);
}
