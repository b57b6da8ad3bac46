// Safety limits and their INI file.
#include "limits/SafetyLimits.h"

#include "limits/SafetyLimitsUpdate.h"

#include "acquisition/Channel.h"
#include "base/DecimalText.h"
#include "base/TextFile.h"

#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

#include <cmath>

namespace {

const char *const kKeyNames[kLimitKeyCount] = {"min", "max", "hold_ms", "stale_ms"};
const QString kSections = QStringLiteral("V, A, RPM or C");

QString sectionOf(int ch)
{
    return QStringLiteral("[%1]").arg(QLatin1String(Channels[ch].Name));
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// "min, max, hold_ms or stale_ms"
QString keyList()
{
    QStringList names;
    for (int k = 0; k + 1 < kLimitKeyCount; ++k)
        names << LimitKeyName(TLimitKey(k));
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + LimitKeyName(TLimitKey(kLimitKeyCount - 1));
}

// A time in whole ms from lowest to highest into *ms; returns what is wrong, or "".
QString readMs(TLimitKey key, const QString &text, int lowest, int highest, int *ms, bool isText)
{
    const std::optional<qint64> v = isText ? ReadWholeNumber(text) : std::nullopt;
    if (!v || *v < lowest || *v > highest)
        return QStringLiteral("%1 %2 is not a whole number from %3 to %4")
            .arg(LimitKeyName(key), quoted(text), QString::number(lowest), QString::number(highest));
    *ms = static_cast<int>(*v);
    return {};
}

QString readDecimal(TLimitKey key, const QString &text, std::optional<double> *limit, bool isText)
{
    const std::optional<double> v = isText ? ReadPlainDecimal(text) : std::nullopt;
    if (!v || !std::isfinite(*v))
        return QStringLiteral("%1 %2 is not a number").arg(LimitKeyName(key), quoted(text));
    *limit = *v + 0.0;   // "-0" is 0
    return {};
}

QString msRangeError(int ch, TLimitKey key, int ms, int lowest, int highest)
{
    if (ms >= lowest && ms <= highest)
        return {};
    return QStringLiteral("%1 %2 %3 is not from %4 to %5")
        .arg(sectionOf(ch), LimitKeyName(key), QString::number(ms), QString::number(lowest), QString::number(highest));
}

// QSettings passes over lines it cannot place (a key without '=', text after a section's ']')
// and keeps the last of a key given twice, without a word: here they are faults, with their
// line. '#' starts no comment in this format.
QString lineError(QStringView text)
{
    QString section;
    QSet<QString> keys;
    int number = 0;
    for (QStringView line : text.split(u'\n')) {
        ++number;
        line = line.trimmed();
        QString what;
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        } else if (line.startsWith(u'#')) {
            what = QStringLiteral("comments start with ';' in this file");
        } else if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                what = QStringLiteral("a section line ends with ']'");
            section = line.mid(1, line.size() - 2).trimmed().toString();
        } else if (!line.contains(u'=')) {
            what = QStringLiteral("neither [section] nor key=value");
        } else {
            const QString key = line.left(line.indexOf(u'=')).trimmed().toString();
            const QString where = QStringLiteral("[%1] %2").arg(section, key);
            if (keys.contains(where))
                what = where + QStringLiteral(" given twice");
            keys.insert(where);
        }
        if (!what.isEmpty())
            return QStringLiteral(":%1: %2").arg(number).arg(what);
    }
    return {};
}

// A value as QSettings gives it: a text, or a list when it held commas.
QString valueText(const QVariant &value)
{
    return value.toStringList().join(u',');
}

// Reads one channel's section; returns what is wrong, or "".
QString readSection(QSettings &settings, int ch, TChannelLimit &limit)
{
    settings.beginGroup(QLatin1String(Channels[ch].Name));
    const QStringList keys = settings.allKeys();
    QString what;
    bool given[kLimitKeyCount] = {};
    for (const QString &name : keys) {
        const int key = LimitKeyOfName(name);
        if (key < 0) {
            what = QStringLiteral("unknown key %1 (%2)").arg(quoted(name), keyList());
            break;
        }
        const QVariant value = settings.value(name);
        what = ReadLimitKey(TLimitKey(key), valueText(value), &limit, value.typeId() == QMetaType::QString);
        given[key] = true;
        if (!what.isEmpty())
            break;
    }
    settings.endGroup();
    // a time that belongs to no limit is a slip, not something to pass over
    for (const TLimitKey time : {lkHoldMs, lkStaleMs}) {
        if (what.isEmpty() && given[time] && !limit.IsSet())
            what = QStringLiteral("%1 without min or max").arg(LimitKeyName(time));
    }
    return what.isEmpty() ? what : sectionOf(ch) + QLatin1Char(' ') + what;
}

// Reads the file's text; returns what is wrong with it ("" when nothing is), its file name
// not included.
QString readLimits(const QByteArray &bytes, TSafetyLimits &limits)
{
    const QString lineFault = lineError(QString::fromUtf8(bytes));
    if (!lineFault.isEmpty())
        return lineFault;

    // QSettings keeps what it read of a file in a cache shared by the process and skips
    // reading it again while its size and time stamp stay the same: that would hide a change
    // made within the same millisecond, and the format error of a second load. A file of its
    // own, new at every load, is always read.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return QStringLiteral(": cannot be read: no room for a temporary copy (%1)").arg(copy.errorString());
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return QStringLiteral(": not in INI format");

    const QStringList outside = settings.childKeys();
    if (!outside.isEmpty())
        return QStringLiteral(": key %1 outside a section (%2)").arg(quoted(outside.first()), kSections);
    for (const QString &group : settings.childGroups()) {
        if (ChannelOfSection(group) < 0)
            return QStringLiteral(": unknown section [%1] (%2)").arg(group, kSections);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QString error = readSection(settings, ch, limits.Channels[ch]);
        if (error.isEmpty())
            error = ChannelLimitError(ch, limits.Channels[ch]);
        if (!error.isEmpty())
            return QStringLiteral(": ") + error;
    }
    return {};
}

// The limits as the file keeps them: a channel without a limit has no times either.
TSafetyLimits writtenLimits(TSafetyLimits limits)
{
    for (TChannelLimit &limit : limits.Channels) {
        if (!limit.IsSet())
            limit = TChannelLimit();
    }
    return limits;
}

} // namespace

int ChannelOfSection(QStringView section)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (section == QLatin1String(Channels[ch].Name))
            return ch;
    }
    return -1;
}

QString LimitKeyName(TLimitKey key)
{
    return QLatin1String(kKeyNames[key]);
}

int LimitKeyOfName(QStringView name)
{
    for (int k = 0; k < kLimitKeyCount; ++k) {
        if (name == QLatin1String(kKeyNames[k]))
            return k;
    }
    return -1;
}

QString ReadLimitKey(TLimitKey key, const QString &text, TChannelLimit *limit, bool isText)
{
    switch (key) {
    case lkMin:
        return readDecimal(key, text, &limit->Min, isText);
    case lkMax:
        return readDecimal(key, text, &limit->Max, isText);
    case lkHoldMs:
        return readMs(key, text, 0, kMaxHoldMs, &limit->HoldMs, isText);
    case lkStaleMs:
        return readMs(key, text, kMinStaleMs, kMaxStaleMs, &limit->StaleMs, isText);
    case kLimitKeyCount:
        break;
    }
    Q_UNREACHABLE();
}

QString LimitKeyText(const TChannelLimit &limit, TLimitKey key)
{
    switch (key) {
    case lkMin:
        return limit.Min ? PlainDecimalText(*limit.Min) : QString();
    case lkMax:
        return limit.Max ? PlainDecimalText(*limit.Max) : QString();
    case lkHoldMs:
        return QString::number(limit.HoldMs);
    case lkStaleMs:
        return QString::number(limit.StaleMs);
    case kLimitKeyCount:
        break;
    }
    Q_UNREACHABLE();
}

bool LimitKeyWritten(const TChannelLimit &limit, TLimitKey key)
{
    switch (key) {
    case lkMin:
        return limit.Min.has_value();
    case lkMax:
        return limit.Max.has_value();
    case lkHoldMs:
        return limit.IsSet();
    case lkStaleMs:
        return limit.IsSet() && limit.StaleMs != kDefaultStaleMs;
    case kLimitKeyCount:
        break;
    }
    Q_UNREACHABLE();
}

QString ChannelLimitError(int ch, const TChannelLimit &limit)
{
    const QString section = sectionOf(ch);
    if (limit.Min && !std::isfinite(*limit.Min))
        return QStringLiteral("%1 %2 %3 is not a number").arg(section, LimitKeyName(lkMin), ShortestText(*limit.Min));
    if (limit.Max && !std::isfinite(*limit.Max))
        return QStringLiteral("%1 %2 %3 is not a number").arg(section, LimitKeyName(lkMax), ShortestText(*limit.Max));
    if (limit.Min && limit.Max && !(*limit.Min < *limit.Max))
        return QStringLiteral("%1 min %2 is not below max %3")
            .arg(section, PlainDecimalText(*limit.Min), PlainDecimalText(*limit.Max));
    const QString hold = msRangeError(ch, lkHoldMs, limit.HoldMs, 0, kMaxHoldMs);
    return hold.isEmpty() ? msRangeError(ch, lkStaleMs, limit.StaleMs, kMinStaleMs, kMaxStaleMs) : hold;
}

bool TSafetyLimits::Any() const
{
    for (const TChannelLimit &limit : Channels) {
        if (limit.IsSet())
            return true;
    }
    return false;
}

bool TSafetyLimits::operator==(const TSafetyLimits &o) const
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (Channels[ch] != o.Channels[ch])
            return false;
    }
    return true;
}

TLimitsLoad LoadSafetyLimits(const QString &fileName)
{
    TLimitsLoad load;
    if (!QFileInfo::exists(fileName)) {
        load.Status = TLimitsStatus::NoFile;
        load.Message = QStringLiteral("No limits: %1 not found").arg(fileName);
        return load;
    }
    QString error;
    TSafetyLimits limits;
    QString why;
    const std::optional<QByteArray> bytes = ReadSmallFile(fileName, kMaxLimitsFileSize, &why);
    if (!bytes)
        error = QStringLiteral(": cannot be read: ") + why;
    else
        error = readLimits(*bytes, limits);

    if (!error.isEmpty()) {
        load.Status = TLimitsStatus::NotInForce;
        load.Message = QStringLiteral("Limits not in force: ") + fileName + error;
        return load;
    }
    load.Status = TLimitsStatus::InForce;
    load.Limits = limits;
    load.Message = QStringLiteral("Limits in force from %1: %2").arg(fileName, SafetyLimitsSummary(limits));
    return load;
}

QString CheckSafetyLimits(const TSafetyLimits &limits)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QString error = ChannelLimitError(ch, limits.Channels[ch]);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

QStringList SafetyLimitsSection(int ch, const TChannelLimit &limit)
{
    QStringList lines{sectionOf(ch)};
    for (int k = 0; k < kLimitKeyCount; ++k) {
        if (LimitKeyWritten(limit, TLimitKey(k)))
            lines << LimitKeyName(TLimitKey(k)) + QLatin1Char('=') + LimitKeyText(limit, TLimitKey(k));
    }
    return lines;
}

QString SafetyLimitsText(const TSafetyLimits &limits)
{
    QStringList sections;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (limits.Channels[ch].IsSet())
            sections << SafetyLimitsSection(ch, limits.Channels[ch]).join(u'\n') + QLatin1Char('\n');
    }
    return sections.join(u'\n');
}

bool SaveSafetyLimits(const QString &fileName, const TSafetyLimits &limits, QString *why)
{
    const QString error = CheckSafetyLimits(limits);
    if (!error.isEmpty()) {
        *why = error;
        return false;
    }
    const QByteArray plain = SafetyLimitsText(limits).toUtf8();
    // none, or one that cannot be read (too large, not a file), as the dialog said: replaced
    QString unread;
    const std::optional<QByteArray> present = ReadSmallFile(fileName, kMaxLimitsFileSize, &unread);
    QByteArray bytes = present ? UpdateSafetyLimitsText(*present, limits) : plain;
    // a net under the updater: what is written must put exactly these limits in force, and the
    // writer's own text always does
    TSafetyLimits back;
    if (!readLimits(bytes, back).isEmpty() || back != writtenLimits(limits))
        bytes = plain;
    return ReplaceFile(fileName, bytes, why);
}

QString SafetyLimitsSummary(const TSafetyLimits &limits)
{
    QStringList parts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        if (!limit.IsSet())
            continue;
        QString part = QLatin1String(Channels[ch].Name);
        if (limit.Min)
            part += QStringLiteral(" min ") + PlainDecimalText(*limit.Min);
        if (limit.Max)
            part += QStringLiteral(" max ") + PlainDecimalText(*limit.Max);
        part += QStringLiteral(" hold %1 ms").arg(limit.HoldMs);
        if (limit.StaleMs != kDefaultStaleMs)
            part += QStringLiteral(" stale %1 ms").arg(limit.StaleMs);
        parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}
