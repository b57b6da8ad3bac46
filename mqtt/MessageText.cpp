// The JSON of each topic.
#include "mqtt/MessageText.h"

#include "acquisition/Channel.h"
#include "base/DecimalText.h"
#include "mqtt/JsonText.h"

#include <algorithm>

namespace {

// The steps file's column of a channel's figure: "V_mean", "RPM_max".
QByteArray figureKey(int channel, const char *figure)
{
    // Joins the channel's name and the suffix without a separator, so a channel named "V" with
    // "_mean" gives "V_mean"; channel is an index into Channels and is not checked here.
    return QByteArray(Channels[channel].Name) + figure;
}

// An absent figure writes neither the key nor a null, so the reader never sees an empty value.
void optionalNumber(TJsonObject &object, const char *key, const std::optional<double> &v)
{
    if (v)
        object.Number(key, *v);
}

} // namespace

TMessageWriter::TMessageWriter(const QString &bench)
{
    // The bench is escaped into JSON once here, and every message then appends m_bench as raw text
    // instead of escaping the name again.
    AppendJsonString(m_bench, bench.toUtf8());
}

QByteArray TMessageWriter::Lines(const TBenchLine *lines, int count)
{
    QByteArray out;
    out.reserve(32 + count * 120);
    TJsonObject message(out);
    // Member writes the key and returns the output buffer, to which the raw JSON value is
    // appended.
    message.Member("bench") += m_bench;
    // The array is written straight into out, and each line's object is nested in the same buffer.
    QByteArray &array = message.Member("lines");
    array += '[';
    for (int i = 0; i < count; ++i) {
        const TBenchLine &line = lines[i];
        // A comma goes before every element except the first.
        if (i > 0)
            array += ',';
        TJsonObject object(array);
        // m_time is shared by every line and message, so the text of the current second is kept
        // between calls rather than rebuilt for each time.
        object.Time("time", m_time, line.EpochMs, line.UtcOffsetSeconds).Milliseconds("elapsed_s", line.ElapsedMs);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            // Only channels marked present are written; an absent channel leaves its key out.
            if (line.Readings.Present[ch])
                object.Number(Channels[ch].Name, line.Readings.Value[ch]);
        }
        if (IsSetPoint(line.Setpoint))
            object.Whole("setpoint", line.Setpoint);
        // Each nested object is closed before the next comma so the braces pair up.
        object.Close();
    }
    array += ']';
    message.Close();
    return out;
}

QByteArray TMessageWriter::Event(const TBenchEvent &event)
{
    QByteArray out;
    TJsonObject message(out);
    message.Member("bench") += m_bench;
    message.Time("time", m_time, event.EpochMs, event.UtcOffsetSeconds)
        .Milliseconds("elapsed_s", event.ElapsedMs)
        .Text("event", QByteArrayView(EventName(event.Event)));
    if (IsSetPoint(event.Setpoint))
        message.Whole("setpoint", event.Setpoint);
    message.Text("detail", QByteArrayView(event.Detail));
    message.Close();
    return out;
}

QByteArray TMessageWriter::Status(const TBenchStatus &status, int64_t epochMs, int32_t offsetSeconds)
{
    QByteArray out;
    TJsonObject message(out);
    message.Member("bench") += m_bench;
    // The time is the one passed in, meaning when the status is sent, not a time carried in
    // status.
    message.Text("state", QByteArrayView("online")).Time("time", m_time, epochMs, offsetSeconds);
    if (!status.Port.isEmpty())
        message.Text("port", status.Port);
    message.Bool("port_open", status.PortOpen).Bool("simulation", status.Simulation);
    if (!status.Config.isEmpty())
        message.Text("config", QByteArrayView(status.Config));
    if (!status.Program.isEmpty())
        message.Text("program", status.Program);
    // Step 0 is treated as no step, and its key is left out.
    if (status.Step > 0)
        message.Whole("step", status.Step);
    if (!status.StepCommand.isEmpty())
        message.Text("step_command", status.StepCommand);
    message.Bool("limits_in_force", status.LimitsInForce);
    if (!status.Limits.isEmpty())
        message.Text("limits", status.Limits);
    if (!status.Alarm.isEmpty())
        message.Text("alarm", status.Alarm);
    if (!status.Recording.isEmpty())
        message.Text("recording", status.Recording);
    message.Close();
    return out;
}

QByteArray TMessageWriter::Offline() const
{
    // This needs no time, which is why it can be const and used as the last will.
    QByteArray out;
    TJsonObject message(out);
    message.Member("bench") += m_bench;
    message.Text("state", QByteArrayView("offline"));
    message.Close();
    return out;
}

QByteArray TMessageWriter::Steps(const TBenchSteps &steps)
{
    QByteArray out;
    TJsonObject message(out);
    message.Member("bench") += m_bench;
    if (!steps.Program.isEmpty())
        message.Text("program", steps.Program);
    QByteArray &array = message.Member("steps");
    array += '[';
    // Only the last kMaxStepsPerMessage steps are sent: with 1500 steps first is 500 and steps 500
    // to 1499 go out; with 10 steps first is 0.
    const qsizetype first = std::max<qsizetype>(0, steps.Steps.size() - kMaxStepsPerMessage);
    for (qsizetype i = first; i < steps.Steps.size(); ++i) {
        const TStepResult &step = steps.Steps[i];
        // The comparison is against first, not 0, because the loop may start partway into the
        // list.
        if (i > first)
            array += ',';
        TJsonObject object(array);
        object.Whole("step", step.Step)
            .Text("command", StepText(step.Source))
            .Whole("setpoint", step.Source.SetPoint)
            .Text("start", steps.Times.TextAt(step.Start))
            .Number("duration_s", step.DurationSeconds());
        // Count and the figures appear only for a summarised step, and each figure is written only
        // when it exists.
        if (step.Summarised) {
            object.Whole("count", step.Count);
            for (int ch = 0; ch < kChannelCount; ++ch) {
                optionalNumber(object, figureKey(ch, "_mean").constData(), step.Mean[ch]);
                optionalNumber(object, figureKey(ch, "_min").constData(), step.Min[ch]);
                optionalNumber(object, figureKey(ch, "_max").constData(), step.Max[ch]);
            }
            optionalNumber(object, "P_mean", step.PowerMean);
            optionalNumber(object, "rise_s", step.Response.RiseSeconds);
            optionalNumber(object, "settling_s", step.Response.SettlingSeconds);
            optionalNumber(object, "overshoot_pct", step.Response.OvershootPercent);
        }
        // A step that has not ended has no "ended" key.
        if (step.Ended)
            object.Text("ended", OutcomeWord(*step.Ended));
        object.Close();
    }
    array += ']';
    message.Close();
    return out;
}
