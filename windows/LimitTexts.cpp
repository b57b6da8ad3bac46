// Limit fields read and written.
#include "windows/LimitTexts.h"

#include <QStringList>
#include <QStringView>

namespace {

// Builds a failed read that points at one field; Ok stays false and Error reads "[name] what",
// with the channel's name from Channels.
TLimitsRead fault(int ch, TLimitField field, const QString &what)
{
    TLimitsRead read;
    read.Channel = ch;
    read.Field = field;
    read.Error = QStringLiteral("[%1] %2").arg(QLatin1String(Channels[ch].Name), what);
    return read;
}

} // namespace

// TLimitKey(f) works as the key index because each TLimitField value is set equal to its limit
// key.
TLimitTexts TextsOfLimits(const TSafetyLimits &limits)
{
    TLimitTexts texts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f)
            texts.Text[ch][f] = LimitKeyText(limits.Channels[ch], TLimitKey(f));
    }
    return texts;
}

TLimitTexts TextsOfLimitsFile(const QByteArray &bytes)
{
    // Starts from the default limits' texts, so a field whose key the file never gives keeps its
    // default time or stays empty.
    TLimitTexts texts = TextsOfLimits(TSafetyLimits());
    const QString text = QString::fromUtf8(bytes);
    // Stays -1 until a section line: key lines before the first section, and after a section
    // ChannelOfSection answers with a negative number, are skipped.
    int ch = -1;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // The name runs from after '[' to the first ']', or to the line's end when there is
            // none: "[RPM]" gives mid(1, 3), "RPM".
            ch = ChannelOfSection(line.mid(1, end < 0 ? -1 : end - 1).trimmed());
            continue;
        }
        // Split at the first '=', so a value may itself hold '='.
        const qsizetype equals = line.indexOf(u'=');
        if (ch < 0 || equals < 0)
            continue;
        const int field = LimitKeyOfName(line.left(equals).trimmed());
        if (field < 0)
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        // One pair of surrounding double quotes is dropped: "\"12.5\"" gives 12.5; a lone '"' is
        // shorter than two and is kept.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // A key given again in the same section overwrites the earlier value.
        texts.Text[ch][field] = value.toString();
    }
    return texts;
}

TLimitsRead LimitsOfTexts(const TLimitTexts &texts)
{
    TLimitsRead read;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TChannelLimit &limit = read.Limits.Channels[ch];
        for (int f = 0; f < kLimitFieldCount; ++f) {
            const QString text = texts.Text[ch][f].trimmed();
            // An empty field is never passed to ReadLimitKey, so that key keeps the default value;
            // ReadLimitKey answers with an empty string when the text was taken.
            const QString what = text.isEmpty() ? QString() : ReadLimitKey(TLimitKey(f), text, &limit);
            // Stops at the first faulty field, in channel then field order, so only one field is
            // ever reported.
            if (!what.isEmpty())
                return fault(ch, TLimitField(f), what);
        }
        // what the file's reader says of the channel: min below max
        const QString check = ChannelLimitError(ch, limit);
        // A channel that fails the whole-channel check is pinned to its min field, where the
        // dialog puts the cursor.
        if (!check.isEmpty()) {
            TLimitsRead wrong;
            wrong.Error = check;
            wrong.Channel = ch;
            wrong.Field = lfMin;
            return wrong;
        }
    }
    // Ok only once every channel has passed both checks.
    read.Ok = true;
    return read;
}
