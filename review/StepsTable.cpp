// A steps file read back.
#include "review/StepsTable.h"

#include "base/DecimalText.h"
#include "base/TextFile.h"
#include "programs/StepsFile.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

namespace {

// RFC 4180 fields of one line; false when a quote is left open or followed by text.
bool splitCsv(const QString &line, QStringList *fields)
{
    // Fields are cleared first; when false is returned they hold the fields read up to the fault.
    fields->clear();
    QString field;
    qsizetype i = 0;
    for (;;) {
        field.clear();
        // A quoted field runs to its closing quote; a doubled quote inside stands for one quote
        // character.
        if (i < line.size() && line.at(i) == u'"') {
            ++i;
            for (;;) {
                if (i >= line.size())
                    return false;
                if (line.at(i) == u'"') {
                    if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
            // After a closing quote only a comma or the end of the line may follow, so "a"b fails.
            if (i < line.size() && line.at(i) != u',')
                return false;
        } else {
            // An unquoted field runs to the next comma or the line's end, and may hold no quote at
            // all.
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? line.size() : comma;
            field = line.mid(i, end - i);
            if (field.contains(u'"'))
                return false;
            i = end;
        }
        fields->append(field);
        // A trailing comma steps i to the line's size, so the loop runs once more and appends an
        // empty field: "a," gives two fields, "a" and empty; an empty line gives one empty field.
        if (i >= line.size())
            return true;
        ++i;   // the comma
    }
}

bool readOptional(const QString &text, std::optional<double> *value)
{
    // An empty field is a figure the file leaves out, not a fault.
    if (text.isEmpty()) {
        value->reset();
        return true;
    }
    *value = ReadPlainDecimal(text);
    if (!*value) {
        // the shortest round-trip text may have an exponent ("1e-05")
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            return false;
        *value = v;
    }
    return true;
}

} // namespace

bool ReadStepsText(const QByteArray &text, TStepsTable *table, QString *why)
{
    // A leading byte-order mark and CRLF line ends are removed so the header names and the last
    // field of each line compare cleanly.
    QString content = QString::fromUtf8(text);
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = content.split(u'\n');
    // Only the final newline's empty piece is dropped; a blank line elsewhere splits into one
    // field and fails the field count below.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        *why = QObject::tr("the file is empty");
        return false;
    }
    QStringList header;
    if (!splitCsv(lines.first(), &header)) {
        *why = QObject::tr("line 1: broken quotes");
        return false;
    }
    // A missing column gives index -1, which every required column is checked against.
    const auto column = [&header](const QString &name) { return int(header.indexOf(name)); };
    const int step = column(QStringLiteral("step"));
    const int command = column(QStringLiteral("command"));
    const int setpoint = column(QStringLiteral("setpoint"));
    const int start = column(QStringLiteral("start"));
    const int duration = column(QStringLiteral("duration_s"));
    const int count = column(QStringLiteral("count"));
    const int power = column(QStringLiteral("P_mean"));
    const int rise = column(QStringLiteral("rise_s"));
    const int settling = column(QStringLiteral("settling_s"));
    const int overshoot = column(QStringLiteral("overshoot_pct"));
    const int ended = column(QStringLiteral("ended"));
    const int energy = column(QStringLiteral("Wh"));
    const int charge = column(QStringLiteral("mAh"));
    int mean[kChannelCount], min[kChannelCount], max[kChannelCount];
    // The step column must be the very first; the other required columns may stand anywhere.
    bool complete = step == 0 && command >= 0 && setpoint >= 0 && start >= 0 && duration >= 0 && count >= 0
                    && power >= 0 && rise >= 0 && settling >= 0 && overshoot >= 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Each channel has three columns named from its channel name with _mean, _min and _max.
        const QString name = QLatin1String(Channels[ch].Name);
        mean[ch] = column(name + QStringLiteral("_mean"));
        min[ch] = column(name + QStringLiteral("_min"));
        max[ch] = column(name + QStringLiteral("_max"));
        complete = complete && mean[ch] >= 0 && min[ch] >= 0 && max[ch] >= 0;
    }
    if (!complete) {
        *why = QObject::tr("not a steps file: its first line is not the header of one");
        return false;
    }
    table->Rows.clear();
    // The ended column and the Wh and mAh pair are optional; energy is read only when both Wh and
    // mAh are present.
    table->HasEnded = ended >= 0;
    table->HasEnergy = energy >= 0 && charge >= 0;
    QStringList fields;
    for (int n = 1; n < lines.size(); ++n) {
        // n counts from the header at 0, so n + 1 is the line number in the file.
        const QString where = QObject::tr("line %1").arg(n + 1);
        if (!splitCsv(lines.at(n), &fields)) {
            *why = QObject::tr("%1: broken quotes").arg(where);
            return false;
        }
        if (fields.size() != header.size()) {
            *why = QObject::tr("%1: %2 fields, the header has %3").arg(where).arg(fields.size()).arg(header.size());
            return false;
        }
        TStepsRow row;
        bool ok = true;
        // An empty step fails toInt, so every row needs a step; an empty set-point leaves Setpoint
        // at 0.
        row.Step = fields.at(step).toInt(&ok);
        bool okSetpoint = true;
        // hold-rpm rows and a chirp's band rows have no set-point of their own
        if (!fields.at(setpoint).isEmpty())
            row.Setpoint = fields.at(setpoint).toInt(&okSetpoint);
        // The duration must be plain decimal text; unlike the figures, it has no exponent
        // fallback.
        const std::optional<double> seconds = ReadPlainDecimal(fields.at(duration));
        if (!ok || !okSetpoint || !seconds) {
            *why = QObject::tr("%1: the step, set-point or duration is no number").arg(where);
            return false;
        }
        row.Command = fields.at(command);
        row.Start = fields.at(start);
        row.DurationSeconds = *seconds;
        // An empty count stays empty; a non-empty one must parse. Overwriting ok is harmless here,
        // since it was just checked true.
        if (!fields.at(count).isEmpty()) {
            bool okCount = false;
            row.Count = fields.at(count).toLongLong(&okCount);
            ok = okCount;
        }
        for (int ch = 0; ch < kChannelCount; ++ch) {
            // The && chain stops at the first figure that fails to read, leaving the rest of the
            // row unread.
            ok = ok && readOptional(fields.at(mean[ch]), &row.Mean[ch]) && readOptional(fields.at(min[ch]), &row.Min[ch])
                 && readOptional(fields.at(max[ch]), &row.Max[ch]);
        }
        ok = ok && readOptional(fields.at(power), &row.PowerMean) && readOptional(fields.at(rise), &row.RiseSeconds)
             && readOptional(fields.at(settling), &row.SettlingSeconds)
             && readOptional(fields.at(overshoot), &row.OvershootPercent);
        if (table->HasEnergy)
            ok = ok && readOptional(fields.at(energy), &row.EnergyWh) && readOptional(fields.at(charge), &row.ChargeMah);
        if (!ok) {
            *why = QObject::tr("%1: a figure is no number").arg(where);
            return false;
        }
        if (ended >= 0)
            row.Ended = fields.at(ended);
        table->Rows.append(row);
    }
    return true;
}

bool ReadStepsFile(const QString &path, TStepsTable *table, QString *why)
{
    QString reason;
    // The read is capped at kMaxStepsFileBytes; either failure reason is prefixed with the path.
    const std::optional<QByteArray> text = ReadSmallFile(path, kMaxStepsFileBytes, &reason);
    if (!text) {
        *why = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    if (!ReadStepsText(*text, table, &reason)) {
        *why = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    }
    // Path is set only after the whole text has been read successfully.
    table->Path = path;
    return true;
}

QStringList StepsFilesBeside(const QString &recording)
{
    QStringList files;
    // Runs are tried from 1 upward and the search stops at the first missing file, so files after
    // a gap in the numbering are not listed.
    for (int run = 1; run <= kMaxStepsFiles; ++run) {
        const QString name = StepsFileName(recording, run);
        if (!QFileInfo(name).isFile())
            break;
        files.append(name);
    }
    return files;
}
