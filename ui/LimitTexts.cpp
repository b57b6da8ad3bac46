// Limit fields read and written.
#include "ui/LimitTexts.h"

#include "acquisition/DecimalText.h"

#include <QStringList>
#include <QStringView>

namespace {

// The keys are indexed by TLimitField: fieldOfKey returns a position here as a field, and fieldKey
// reads it back by field.
const char *const kKeys[kLimitFieldCount] = {"min", "max", "hold_ms"};

int fieldOfKey(QStringView key)
{
    // The match is exact and case-sensitive, so "Min" is an unknown key and the file reader skips
    // its line.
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
    // The error reads "[name] what", with the name taken from the channel's entry in Channels.
    read.Error = QStringLiteral("[%1] %2").arg(QLatin1String(Channels[ch].Name), what);
    return read;
}

QString fieldKey(TLimitField field)
{
    return QLatin1String(kKeys[field]);
}

// Reads a min or max field into *limit; returns the fault, or nothing.
std::optional<TLimitsRead> readLimit(int ch, TLimitField field, const QString &text, std::optional<double> *limit)
{
    // An empty field is not a fault and leaves *limit as it was.
    if (text.isEmpty())
        return std::nullopt;
    const QString what = ReadLimitValue(fieldKey(field), text, limit);
    return what.isEmpty() ? std::nullopt : std::optional<TLimitsRead>(fault(ch, field, what));
}

std::optional<TLimitsRead> readHold(int ch, const QString &text, int *holdMs)
{
    if (text.isEmpty())
        return std::nullopt;
    const QString what = ReadHoldMs(text, holdMs);
    return what.isEmpty() ? std::nullopt : std::optional<TLimitsRead>(fault(ch, lfHold, what));
}

} // namespace

TLimitTexts TextsOfLimits(const TSafetyLimits &limits)
{
    TLimitTexts texts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        // An absent limit becomes an empty field, which readLimit passes over when the texts are
        // read back.
        texts.Text[ch][lfMin] = limit.Min ? PlainDecimalText(*limit.Min) : QString();
        texts.Text[ch][lfMax] = limit.Max ? PlainDecimalText(*limit.Max) : QString();
        texts.Text[ch][lfHold] = QString::number(limit.HoldMs);
    }
    return texts;
}

TLimitTexts TextsOfLimitsFile(const QByteArray &bytes)
{
    // Starting from the default limits' texts means a channel or key the file lacks keeps its
    // default text.
    TLimitTexts texts = TextsOfLimits(TSafetyLimits());
    const QString text = QString::fromUtf8(bytes);
    // ch stays negative until a section names a channel. Lines before any section, or under a
    // section ChannelOfSection rejects, are dropped by the ch < 0 test.
    int ch = -1;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // "[ a ]" gives end 4 and mid(1, 3) trimmed to "a". A missing ']' makes end -1, which
            // takes the rest of the line.
            ch = ChannelOfSection(line.mid(1, end < 0 ? -1 : end - 1).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Blank lines and any line without '=' fall out here.
        if (ch < 0 || equals < 0)
            continue;
        const int field = fieldOfKey(line.left(equals).trimmed());
        if (field < 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        // Quotes are removed only in pairs: "\"12.5\"" becomes 12.5, while a lone quote stays part
        // of the text.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // The text is stored unchecked. Numbers are judged only in LimitsOfTexts.
        texts.Text[ch][field] = value.toString();
    }
    return texts;
}

TLimitsRead LimitsOfTexts(const TLimitTexts &texts)
{
    TLimitsRead read;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TChannelLimit &limit = read.Limits.Channels[ch];
        // Fields are read min, max, hold, channel by channel, and the first fault returns at once,
        // so only one fault is ever reported.
        std::optional<TLimitsRead> error = readLimit(ch, lfMin, texts.Text[ch][lfMin].trimmed(), &limit.Min);
        if (!error)
            error = readLimit(ch, lfMax, texts.Text[ch][lfMax].trimmed(), &limit.Max);
        if (!error)
            error = readHold(ch, texts.Text[ch][lfHold].trimmed(), &limit.HoldMs);
        if (error)
            return *error;
        // what the file's reader says of the channel: min below max
        const QString check = ChannelLimitError(ch, limit);
        if (!check.isEmpty()) {
            TLimitsRead wrong;
            wrong.Error = check;
            wrong.Channel = ch;
            // An ordering fault is pinned on the min field of its channel.
            wrong.Field = lfMin;
            return wrong;
        }
    }
    // Ok is set only after every channel has passed every check.
    read.Ok = true;
    return read;
}
