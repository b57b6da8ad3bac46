// Limit fields read and written.
#include "ui/LimitTexts.h"

#include "acquisition/DecimalText.h"

#include <QStringList>
#include <QStringView>

#include <cmath>

namespace {

const char *const kKeys[kLimitFieldCount] = {"min", "max", "hold_ms"};

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

int channelOfSection(QStringView section)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (section == QLatin1String(Channels[ch].Name))
            return ch;
    }
    return -1;
}

int fieldOfKey(QStringView key)
{
    for (int f = 0; f < kLimitFieldCount; ++f) {
        if (key == QLatin1String(kKeys[f]))
            return f;
    }
    return -1;
}

TLimitsRead fault(int ch, TLimitField field, const QString &what)
{
    TLimitsRead read;
    read.Channel = ch;
    read.Field = field;
    read.Error = QStringLiteral("[%1] %2").arg(QLatin1String(Channels[ch].Name), what);
    return read;
}

// Reads a min or max field into *limit; returns the fault, or nothing.
std::optional<TLimitsRead> readLimit(int ch, TLimitField field, const QString &text, std::optional<double> *limit)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> v = ReadPlainDecimal(text);
    if (!v || !std::isfinite(*v))
        return fault(ch, field, QStringLiteral("%1 %2 is not a number").arg(LimitFieldKey(field), quoted(text)));
    *limit = *v + 0.0;   // "-0" is 0
    return std::nullopt;
}

std::optional<TLimitsRead> readHold(int ch, const QString &text, int *holdMs)
{
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<qint64> v = ReadWholeNumber(text);
    if (!v || *v < 0 || *v > kMaxHoldMs) {
        return fault(ch, lfHold, QStringLiteral("%1 %2 is not a whole number from 0 to %3")
                                     .arg(LimitFieldKey(lfHold), quoted(text), QString::number(kMaxHoldMs)));
    }
    *holdMs = static_cast<int>(*v);
    return std::nullopt;
}

} // namespace

bool TLimitTexts::operator==(const TLimitTexts &o) const
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f) {
            if (Text[ch][f] != o.Text[ch][f])
                return false;
        }
    }
    return true;
}

QString LimitFieldKey(TLimitField field)
{
    return QLatin1String(kKeys[field]);
}

TLimitTexts TextsOfLimits(const TSafetyLimits &limits)
{
    TLimitTexts texts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        texts.Text[ch][lfMin] = limit.Min ? PlainDecimalText(*limit.Min) : QString();
        texts.Text[ch][lfMax] = limit.Max ? PlainDecimalText(*limit.Max) : QString();
        texts.Text[ch][lfHold] = QString::number(limit.HoldMs);
    }
    return texts;
}

TLimitTexts TextsOfLimitsFile(const QByteArray &bytes)
{
    TLimitTexts texts = TextsOfLimits(TSafetyLimits());
    const QString text = QString::fromUtf8(bytes);
    int ch = -1;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            ch = channelOfSection(line.mid(1, end < 0 ? -1 : end - 1).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (ch < 0 || equals < 0)
            continue;
        const int field = fieldOfKey(line.left(equals).trimmed());
        if (field < 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        texts.Text[ch][field] = value.toString();
    }
    return texts;
}

TLimitsRead LimitsOfTexts(const TLimitTexts &texts)
{
    TLimitsRead read;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TChannelLimit &limit = read.Limits.Channels[ch];
        std::optional<TLimitsRead> error = readLimit(ch, lfMin, texts.Text[ch][lfMin].trimmed(), &limit.Min);
        if (!error)
            error = readLimit(ch, lfMax, texts.Text[ch][lfMax].trimmed(), &limit.Max);
        if (!error)
            error = readHold(ch, texts.Text[ch][lfHold].trimmed(), &limit.HoldMs);
        if (error)
            return *error;
        // what the file's reader says of the channel: min below max
        TSafetyLimits alone;
        alone.Channels[ch] = limit;
        const QString check = CheckSafetyLimits(alone);
        if (!check.isEmpty()) {
            TLimitsRead wrong;
            wrong.Error = check;
            wrong.Channel = ch;
            wrong.Field = lfMin;
            return wrong;
        }
    }
    read.Ok = true;
    return read;
}
