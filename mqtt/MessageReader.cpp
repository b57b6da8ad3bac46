// Reading the bench's messages back, strictly.
#include "mqtt/MessageReader.h"

#include "acquisition/Channel.h"
#include "mqtt/MessageText.h"
#include "programs/BenchProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <initializer_list>

namespace {

// Keeps seconds small enough that times 1000 and llround stay well inside int64: 1e12 s is 1e15
// ms.
constexpr double kMaxSeconds = 1e12;   // elapsed and durations beyond this are no bench's

// The outcomes that a step's "ended" word is matched against in readStep.
constexpr TProgramOutcome kOutcomes[] = {TProgramOutcome::Done,    TProgramOutcome::Limit,
                                         TProgramOutcome::Stopped, TProgramOutcome::Hand,
                                         TProgramOutcome::DeviceLost, TProgramOutcome::Unchecked};

// Reads the fields of one JSON object; the first fault stays in the read.
class TFields
{
public:
    // Holds a reference to read, so the read must outlive it. The TFields made for array elements
    // share the same read, so the first fault anywhere in the message is the one kept.
    TFields(const QJsonObject &object, QString where, TMessageRead &read)
        : m_object(object), m_where(std::move(where)), m_read(read)
    {
    }

    // Looks at the shared read, so a fault found by a nested line or step also stops this object's
    // reads.
    bool Failed() const { return !m_read.Ok(); }

    // Every key must be one of these.
    void Only(std::initializer_list<QLatin1String> keys)
    {
        if (Failed())
            return;
        // Reports only the first unknown key, in the object's iteration order, and then stops.
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            bool known = false;
            for (const QLatin1String key : keys)
                known = known || it.key() == key;
            if (!known) {
                fail(TRejection::Unknown, QStringLiteral("%1 is not part of the message").arg(name(it.key())));
                return;
            }
        }
    }

    bool Has(QLatin1String key) const { return m_object.contains(key); }

    // A missing optional text returns a null QString. Time tells a missing key from a present one
    // by isNull.
    QString Text(QLatin1String key, bool required = true)
    {
        const QJsonValue v = value(key, required);
        // After any earlier fault, value returns Undefined. Every later read then gives its empty
        // default without recording anything.
        if (v.isUndefined())
            return QString();
        if (!v.isString()) {
            fail(TRejection::Value, QStringLiteral("%1 is not a text").arg(name(key)));
            return QString();
        }
        return v.toString();
    }

    bool Bool(QLatin1String key)
    {
        const QJsonValue v = value(key, true);
        if (v.isUndefined())
            return false;
        if (!v.isBool())
            fail(TRejection::Value, QStringLiteral("%1 is not true or false").arg(name(key)));
        // After a type fault this still returns toBool, which is false for a non-bool, but Failed
        // is now true.
        return v.toBool();
    }

    std::optional<double> Number(QLatin1String key, bool required = true)
    {
        const QJsonValue v = value(key, required);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            fail(TRejection::Value, QStringLiteral("%1 is not a number").arg(name(key)));
            return std::nullopt;
        }
        return v.toDouble();
    }

    // A whole number from least to most; 0 when missing and not required.
    int64_t Whole(QLatin1String key, int64_t least, int64_t most, bool required = true)
    {
        const std::optional<double> v = Number(key, required);
        if (!v)
            return 0;
        // The range is checked in double before the conversion, so only values in range are cast.
        // Example with least 1: 2.5 fails the floor test, 0 fails the range, and 3.0 gives 3.
        if (*v != std::floor(*v) || *v < double(least) || *v > double(most)) {
            fail(TRejection::Value, QStringLiteral("%1 is not a whole number from %2 to %3").arg(name(key)).arg(least).arg(most));
            return 0;
        }
        return int64_t(*v);
    }

    // Seconds with at most ms precision, as elapsed_s and duration_s: in ms.
    int64_t Milliseconds(QLatin1String key)
    {
        const std::optional<double> v = Number(key);
        if (!v)
            return 0;
        if (std::fabs(*v) > kMaxSeconds) {
            fail(TRejection::Value, QStringLiteral("%1 is out of range").arg(name(key)));
            return 0;
        }
        // Rounds rather than truncates, so 1234.567, whose double times 1000 may fall just below a
        // whole number, still gives 1234567 ms.
        return std::llround(*v * 1000.0);
    }

    void Time(QLatin1String key, int64_t *epochMs, int32_t *offsetSeconds, bool required = true)
    {
        const QString text = Text(key, required);
        // A missing optional time leaves *epochMs and *offsetSeconds as the caller set them.
        if (Failed() || (text.isNull() && !required))
            return;
        if (!ReadTimeText(text, epochMs, offsetSeconds))
            fail(TRejection::Value, QStringLiteral("%1 is not a time").arg(name(key)));
    }

    void Fail(TRejection rejection, const QString &why) { fail(rejection, why); }

    QString Name(const QString &key) const { return name(key); }

private:
    QJsonValue value(QLatin1String key, bool required)
    {
        if (Failed())
            return QJsonValue(QJsonValue::Undefined);
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() && required)
            fail(TRejection::Missing, QStringLiteral("%1 is missing").arg(name(key)));
        return v;
    }

    QString name(const QString &key) const
    {
        // Prefixes nested keys with their place in the message, for example "lines[2].V".
        return m_where.isEmpty() ? key : m_where + QLatin1Char('.') + key;
    }

    void fail(TRejection rejection, const QString &why)
    {
        if (Failed())
            return;
        m_read.Rejection = rejection;
        // Only the first fault is recorded. Why starts with the rejection's word, for example "bad
        // value: state is neither online nor offline".
        m_read.Why = QLatin1String(RejectionWord(rejection)) + QStringLiteral(": ") + why;
    }

    QJsonObject m_object;
    QString m_where;
    TMessageRead &m_read;
};

QLatin1String latin(const char *text)
{
    return QLatin1String(text);
}

void readStatus(TFields &fields, TStatusMessage &status)
{
    // The state is read first because it decides which other keys are allowed.
    const QString state = fields.Text(latin("state"));
    if (fields.Failed())
        return;
    if (state == QLatin1String("offline")) {
        // An offline status may carry only its time, and that time is optional. HasTime records
        // whether it came, and Online stays false.
        fields.Only({latin("bench"), latin("state"), latin("time")});
        status.HasTime = fields.Has(latin("time"));
        fields.Time(latin("time"), &status.EpochMs, &status.UtcOffsetSeconds, false);
        return;
    }
    if (state != QLatin1String("online")) {
        fields.Fail(TRejection::Value, QStringLiteral("state is neither online nor offline"));
        return;
    }
    fields.Only({latin("bench"), latin("state"), latin("time"), latin("port"), latin("port_open"), latin("simulation"),
                 latin("config"), latin("program"), latin("step"), latin("step_command"), latin("limits_in_force"),
                 latin("limits"), latin("alarm"), latin("recording")});
    // These are set before the other fields are read. If any of those fails, ReadBenchMessage
    // clears the whole message anyway.
    status.Online = true;
    status.HasTime = true;
    fields.Time(latin("time"), &status.EpochMs, &status.UtcOffsetSeconds);
    TBenchStatus &s = status.Status;
    s.Port = fields.Text(latin("port"), false);
    s.PortOpen = fields.Bool(latin("port_open"));
    s.Simulation = fields.Bool(latin("simulation"));
    s.Config = fields.Text(latin("config"), false).toUtf8();
    s.Program = fields.Text(latin("program"), false);
    // The step is optional: a missing step gives 0, and a step that is sent must be at least 1.
    s.Step = int(fields.Whole(latin("step"), 1, INT32_MAX, false));
    s.StepCommand = fields.Text(latin("step_command"), false);
    s.LimitsInForce = fields.Bool(latin("limits_in_force"));
    s.Limits = fields.Text(latin("limits"), false);
    s.Alarm = fields.Text(latin("alarm"), false);
    s.Recording = fields.Text(latin("recording"), false);
}

void readLine(TFields &fields, TBenchLine &line)
{
    // A line object has no bench key; the bench is named once, at the top of the message.
    fields.Only({latin("time"), latin("elapsed_s"), latin("V"), latin("A"), latin("RPM"), latin("C"), latin("setpoint")});
    fields.Time(latin("time"), &line.EpochMs, &line.UtcOffsetSeconds);
    line.ElapsedMs = fields.Milliseconds(latin("elapsed_s"));
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // Every channel is optional. Present records whether it came, and a missing reading is
        // stored as 0.0.
        const std::optional<double> v = fields.Number(latin(Channels[ch].Name), false);
        line.Readings.Present[ch] = v.has_value();
        line.Readings.Value[ch] = v.value_or(0.0);
    }
    line.Setpoint = int32_t(fields.Whole(latin("setpoint"), kMinSetPoint, kMaxSetPoint, false));
}

void readLines(TFields &fields, const QJsonObject &object, TMessageRead &read)
{
    // Checks the top-level keys before the lines are read.
    fields.Only({latin("bench"), latin("lines")});
    if (fields.Failed())
        return;
    const QJsonValue lines = object.value(latin("lines"));
    if (lines.isUndefined()) {
        fields.Fail(TRejection::Missing, QStringLiteral("lines is missing"));
        return;
    }
    // toArray of a non-array gives an empty array, so this one condition refuses both a non-list
    // and an empty list.
    const QJsonArray array = lines.toArray();
    if (!lines.isArray() || array.isEmpty()) {
        fields.Fail(TRejection::Value, QStringLiteral("lines is not a list of lines"));
        return;
    }
    if (array.size() > kMaxLinesPerMessage) {
        fields.Fail(TRejection::Size, QStringLiteral("more than %1 lines").arg(kMaxLinesPerMessage));
        return;
    }
    QVector<TBenchLine> &out = read.Message.Lines;
    // The lines are sized up front. If a later line fails, the partly filled list is cleared with
    // the rest of the message by ReadBenchMessage.
    out.resize(array.size());
    // Stops at the first line that fails, whether the fault was found here or inside readLine.
    for (qsizetype i = 0; i < array.size() && read.Ok(); ++i) {
        const QString where = QStringLiteral("lines[%1]").arg(i);
        if (!array[i].isObject()) {
            fields.Fail(TRejection::Value, QStringLiteral("%1 is not a line").arg(where));
            return;
        }
        // Each line gets its own prefix, so its faults name it, while writing into the same read.
        TFields line(array[i].toObject(), where, read);
        readLine(line, out[i]);
    }
}

void readEvent(TFields &fields, TBenchEvent &event)
{
    fields.Only({latin("bench"), latin("time"), latin("elapsed_s"), latin("event"), latin("setpoint"), latin("detail")});
    fields.Time(latin("time"), &event.EpochMs, &event.UtcOffsetSeconds);
    event.ElapsedMs = fields.Milliseconds(latin("elapsed_s"));
    const QString word = fields.Text(latin("event"));
    event.Setpoint = int32_t(fields.Whole(latin("setpoint"), kMinSetPoint, kMaxSetPoint, false));
    // The detail is required but the setpoint is optional. Every field is read before the Failed
    // check, so the first fault in this order is the one reported.
    event.Detail = fields.Text(latin("detail")).toUtf8();
    if (fields.Failed())
        return;
    // Tries each event from Start to Limit by its enum value and compares the word with that
    // event's name.
    for (int e = int(TRecordEvent::Start); e <= int(TRecordEvent::Limit); ++e) {
        if (word == QLatin1String(EventName(TRecordEvent(e)))) {
            event.Event = TRecordEvent(e);
            return;
        }
    }
    // Only the first 40 characters of an unknown word go into the reason.
    fields.Fail(TRejection::Value, QStringLiteral("event \"%1\" is no event of a recording").arg(word.left(40)));
}

void readStep(TFields &fields, TStepResult &step)
{
    fields.Only({latin("step"), latin("command"), latin("setpoint"), latin("start"), latin("duration_s"),
                 latin("count"), latin("V_mean"), latin("V_min"), latin("V_max"), latin("A_mean"), latin("A_min"),
                 latin("A_max"), latin("RPM_mean"), latin("RPM_min"), latin("RPM_max"), latin("C_mean"), latin("C_min"),
                 latin("C_max"), latin("P_mean"), latin("rise_s"), latin("settling_s"), latin("overshoot_pct"),
                 latin("ended")});
    step.Step = int(fields.Whole(latin("step"), 1, INT32_MAX));
    const QString command = fields.Text(latin("command"));
    const int setPoint = int(fields.Whole(latin("setpoint"), kMinSetPoint, kMaxSetPoint));
    int64_t start = 0;
    int32_t offset = 0;
    fields.Time(latin("start"), &start, &offset);
    step.Start = start;
    // The step's End is its start plus its duration in ms.
    step.End = start + fields.Milliseconds(latin("duration_s"));
    const QString ended = fields.Text(latin("ended"), false);
    if (fields.Failed())
        return;

    // the command must be a step exactly as a program file writes it
    const TProgramParse parse = ParseProgram(command.left(80), QString());
    if (!parse.Ok || parse.Program.Steps.size() != 1 || StepText(parse.Program.Steps[0]) != command) {
        fields.Fail(TRejection::Value, QStringLiteral("%1 is no step of a program").arg(fields.Name(QStringLiteral("command"))));
        return;
    }
    step.Source = parse.Program.Steps[0];
    // The setpoint field must agree with the one parsed from the command.
    if (step.Source.SetPoint != setPoint) {
        fields.Fail(TRejection::Value, QStringLiteral("%1 is not the command's").arg(fields.Name(QStringLiteral("setpoint"))));
        return;
    }
    if (!ended.isNull()) {
        // Ended stays empty when no outcome's word matches, and that case is refused below.
        for (const TProgramOutcome outcome : kOutcomes) {
            if (ended == OutcomeWord(outcome))
                step.Ended = outcome;
        }
        if (!step.Ended) {
            fields.Fail(TRejection::Value, QStringLiteral("%1 is no way a step ends").arg(fields.Name(QStringLiteral("ended"))));
            return;
        }
    }
    step.Finished = step.Ended.has_value();
    // Only hold steps carry figures. For other steps the figure keys pass Only but are never read
    // or checked.
    step.Summarised = step.Source.Kind == TStepKind::Hold;
    if (!step.Summarised)
        return;   // a ramp has no figures: any would be unknown
    // The count and every figure are optional; a missing one stays unset.
    step.Count = int(fields.Whole(latin("count"), 0, INT32_MAX, false));
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const QByteArray name = Channels[ch].Name;
        // Builds keys such as V_mean, V_min and V_max from each channel's name.
        const QByteArray mean = name + "_mean", min = name + "_min", max = name + "_max";
        step.Mean[ch] = fields.Number(QLatin1String(mean), false);
        step.Min[ch] = fields.Number(QLatin1String(min), false);
        step.Max[ch] = fields.Number(QLatin1String(max), false);
    }
    step.PowerMean = fields.Number(latin("P_mean"), false);
    step.Response.RiseSeconds = fields.Number(latin("rise_s"), false);
    step.Response.SettlingSeconds = fields.Number(latin("settling_s"), false);
    step.Response.OvershootPercent = fields.Number(latin("overshoot_pct"), false);
}

void readSteps(TFields &fields, const QJsonObject &object, TMessageRead &read)
{
    fields.Only({latin("bench"), latin("program"), latin("steps")});
    // The program name is optional.
    read.Message.Steps.Program = fields.Text(latin("program"), false);
    if (fields.Failed())
        return;
    const QJsonValue steps = object.value(latin("steps"));
    if (steps.isUndefined()) {
        fields.Fail(TRejection::Missing, QStringLiteral("steps is missing"));
        return;
    }
    if (!steps.isArray()) {
        fields.Fail(TRejection::Value, QStringLiteral("steps is not a list of steps"));
        return;
    }
    // Unlike lines, an empty list of steps is accepted.
    const QJsonArray array = steps.toArray();
    if (array.size() > kMaxStepsPerMessage) {
        fields.Fail(TRejection::Size, QStringLiteral("more than %1 steps").arg(kMaxStepsPerMessage));
        return;
    }
    QVector<TStepResult> &out = read.Message.Steps.Steps;
    out.resize(array.size());
    for (qsizetype i = 0; i < array.size() && read.Ok(); ++i) {
        const QString where = QStringLiteral("steps[%1]").arg(i);
        if (!array[i].isObject()) {
            fields.Fail(TRejection::Value, QStringLiteral("%1 is not a step").arg(where));
            return;
        }
        TFields step(array[i].toObject(), where, read);
        readStep(step, out[i]);
    }
}

// Reads count ASCII digits starting at from, and refuses any other character. The caller has
// already checked the length. On failure *out is left as it was.
bool digits(QStringView text, qsizetype from, int count, int *out)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[from + i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *out = v;
    return true;
}

// Days from 1970-01-01 to the date, proleptic Gregorian.
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Counts years from March, which puts the leap day at the end of the year. Example: 1970-01-01
    // gives year 1969 and day of year 306. That yields 719468, so the result is 0.
    y -= m <= 2;
    // Rounds the era down for negative years, so division toward zero does not shift them.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap years: 2024 and 2000 are leap years, while 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

} // namespace

// The word that begins a read's Why. None gives an empty word.
const char *RejectionWord(TRejection rejection)
{
    switch (rejection) {
    case TRejection::None:
        return "";
    case TRejection::Topic:
        return "topic";
    case TRejection::Size:
        return "size";
    case TRejection::NotJson:
        return "not JSON";
    case TRejection::OtherBench:
        return "other bench";
    case TRejection::Missing:
        return "missing field";
    case TRejection::Unknown:
        return "unknown field";
    case TRejection::Value:
        return "bad value";
    }
    return "";
}

bool ReadTimeText(QStringView text, int64_t *epochMs, int32_t *offsetSeconds)
{
    // 2026-12-11T19:02:03.123+01:00
    constexpr int kLength = 29;
    // Only the exact layout is accepted: 29 characters, with each separator and the offset's sign
    // in fixed places. Missing milliseconds or a Z suffix are refused.
    if (text.size() != kLength || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':'
        || text[16] != u':' || text[19] != u'.' || (text[23] != u'+' && text[23] != u'-') || text[26] != u':')
        return false;
    int year, month, day, hour, minute, second, ms, offsetHours, offsetMinutes;
    if (!digits(text, 0, 4, &year) || !digits(text, 5, 2, &month) || !digits(text, 8, 2, &day)
        || !digits(text, 11, 2, &hour) || !digits(text, 14, 2, &minute) || !digits(text, 17, 2, &second)
        || !digits(text, 20, 3, &ms) || !digits(text, 24, 2, &offsetHours) || !digits(text, 27, 2, &offsetMinutes))
        return false;
    // Hour 24, second 60 and an offset of 24 hours or more are refused, and so is a day past the
    // end of its month, such as 02-30.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59 || offsetHours > 23 || offsetMinutes > 59)
        return false;
    // Example: "19:02:03.123+01:00" gives an offset of +3600 s. The epoch time is the local time
    // minus that offset, which is 18:02:03.123 UTC.
    const int32_t offset = (text[23] == u'-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    const int64_t localSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    *epochMs = (localSeconds - offset) * 1000 + ms;
    *offsetSeconds = offset;
    return true;
}

TMessageRead ReadBenchMessage(QByteArrayView topic, QByteArrayView payload)
{
    TMessageRead read;
    TBenchMessage &message = read.Message;
    // The topic is checked first, and a topic that is not a bench's is refused before the payload
    // is looked at.
    if (!SplitTopicName(topic, &message.Bench, &message.Topic)) {
        read.Rejection = TRejection::Topic;
        read.Why = QStringLiteral("topic: not a topic of a bench");
        return read;
    }
    // The size is checked before parsing, so an oversized payload is never parsed.
    if (payload.size() > kMaxMessageBytes) {
        read.Rejection = TRejection::Size;
        read.Why = QStringLiteral("size: more than %1 bytes").arg(kMaxMessageBytes);
        return read;
    }
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        read.Rejection = TRejection::NotJson;
        read.Why = QStringLiteral("not JSON: no JSON object");
        return read;
    }
    const QJsonObject object = document.object();
    TFields fields(object, QString(), read);
    // Every message must name its bench, and the name must match the bench in the topic. This is
    // checked before any of the topic's own fields.
    const QString bench = fields.Text(latin("bench"));
    if (read.Ok() && bench != message.Bench)
        fields.Fail(TRejection::OtherBench, QStringLiteral("the message names another bench than its topic"));
    if (!read.Ok())
        return read;

    switch (message.Topic) {
    case TTopic::Status:
        readStatus(fields, message.Status);
        break;
    case TTopic::Readings:
        readLines(fields, object, read);
        break;
    case TTopic::Events:
        readEvent(fields, message.Event);
        break;
    case TTopic::Steps:
        readSteps(fields, object, read);
        break;
    }
    if (!read.Ok())
        read.Message = TBenchMessage();
    return read;
}
