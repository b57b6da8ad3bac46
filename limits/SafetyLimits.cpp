// Safety limits and their INI file.
#include "limits/SafetyLimits.h"

#include "acquisition/Channel.h"
#include "acquisition/DecimalText.h"
#include "platform/TextFile.h"

#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

#include <cmath>

namespace {

const QString kMin = QStringLiteral("min");
const QString kMax = QStringLiteral("max");
const QString kHoldMs = QStringLiteral("hold_ms");
const QString kSections = QStringLiteral("V, A, RPM or C");
const QString kKeys = QStringLiteral("min, max or hold_ms");

QString sectionOf(int ch)
{
    return QStringLiteral("[%1]").arg(QLatin1String(Channels[ch].Name));
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// QSettings passes over lines it cannot place (a key without '=', text after a section's ']')
// and keeps the last of a key given twice, without a word: here they are faults, with their
// line. '#' starts no comment in this format.
QString lineError(const QString &text)
{
    QString section;
    QSet<QString> keys;
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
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
    bool holdGiven = false;
    for (const QString &key : keys) {
        const QVariant value = settings.value(key);
        const bool isText = value.typeId() == QMetaType::QString;
        if (key == kMin || key == kMax) {
            what = ReadLimitValue(key, valueText(value), key == kMin ? &limit.Min : &limit.Max, isText);
        } else if (key == kHoldMs) {
            what = ReadHoldMs(valueText(value), &limit.HoldMs, isText);
            holdGiven = true;
        } else {
            what = QStringLiteral("unknown key %1 (%2)").arg(quoted(key), kKeys);
        }
        if (!what.isEmpty())
            break;
    }
    settings.endGroup();
    if (what.isEmpty() && holdGiven && !limit.IsSet())
        what = QStringLiteral("%1 without min or max").arg(kHoldMs);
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

} // namespace

int ChannelOfSection(QStringView section)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (section == QLatin1String(Channels[ch].Name))
            return ch;
    }
    return -1;
}

QString ReadLimitValue(const QString &key, const QString &text, std::optional<double> *limit, bool isText)
{
    const std::optional<double> v = isText ? ReadPlainDecimal(text) : std::nullopt;
    if (!v || !std::isfinite(*v))
        return QStringLiteral("%1 %2 is not a number").arg(key, quoted(text));
    *limit = *v + 0.0;   // "-0" is 0
    return {};
}

QString ReadHoldMs(const QString &text, int *holdMs, bool isText)
{
    const std::optional<qint64> v = isText ? ReadWholeNumber(text) : std::nullopt;
    if (!v || *v < 0 || *v > kMaxHoldMs)
        return QStringLiteral("%1 %2 is not a whole number from 0 to %3")
            .arg(kHoldMs, quoted(text), QString::number(kMaxHoldMs));
    *holdMs = static_cast<int>(*v);
    return {};
}

QString ChannelLimitError(int ch, const TChannelLimit &limit)
{
    const QString section = sectionOf(ch);
    if (limit.Min && !std::isfinite(*limit.Min))
        return QStringLiteral("%1 %2 %3 is not a number").arg(section, kMin, ShortestText(*limit.Min));
    if (limit.Max && !std::isfinite(*limit.Max))
        return QStringLiteral("%1 %2 %3 is not a number").arg(section, kMax, ShortestText(*limit.Max));
    if (limit.Min && limit.Max && !(*limit.Min < *limit.Max))
        return QStringLiteral("%1 min %2 is not below max %3")
            .arg(section, PlainDecimalText(*limit.Min), PlainDecimalText(*limit.Max));
    if (limit.HoldMs < 0 || limit.HoldMs > kMaxHoldMs)
        return QStringLiteral("%1 %2 %3 is not from 0 to %4")
            .arg(section, kHoldMs, QString::number(limit.HoldMs), QString::number(kMaxHoldMs));
    return {};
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

QString SafetyLimitsText(const TSafetyLimits &limits)
{
    QStringList sections;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TChannelLimit &limit = limits.Channels[ch];
        if (!limit.IsSet())
            continue;
        QString text = sectionOf(ch) + QLatin1Char('\n');
        if (limit.Min)
            text += kMin + QLatin1Char('=') + PlainDecimalText(*limit.Min) + QLatin1Char('\n');
        if (limit.Max)
            text += kMax + QLatin1Char('=') + PlainDecimalText(*limit.Max) + QLatin1Char('\n');
        text += kHoldMs + QLatin1Char('=') + QString::number(limit.HoldMs) + QLatin1Char('\n');
        sections << text;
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
    return ReplaceFile(fileName, SafetyLimitsText(limits).toUtf8(), why);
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
        parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}
