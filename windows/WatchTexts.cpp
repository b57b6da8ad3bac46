// What a watcher window says.
#include "windows/WatchTexts.h"

#include "recording/RecordRow.h"

#include <QStringList>

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString WhoseBenchText(const QString &bench, const TStatusMessage &message, bool heard)
{
    QStringList parts{bench};
    // Before any status has arrived, the line is just the bench and this note; an offline bench is
    // handled the same way.
    if (!heard) {
        parts << QStringLiteral("no status yet");
        return parts.join(kSeparator);
    }
    if (!message.Online) {
        parts << QStringLiteral("offline");
        return parts.join(kSeparator);
    }
    const TBenchStatus &status = message.Status;
    // A simulated bench hides its port; a bench with neither a simulation nor a port shows
    // neither.
    if (status.Simulation)
        parts << QStringLiteral("simulation");
    else if (!status.Port.isEmpty())
        parts << QStringLiteral("%1 %2").arg(status.Port, status.PortOpen ? QStringLiteral("open")
                                                                          : QStringLiteral("not open"));
    if (!status.Program.isEmpty()) {
        QString program = QStringLiteral("program %1").arg(status.Program);
        // Only a positive step number is shown.
        if (status.Step > 0)
            program += QStringLiteral(", step %1").arg(status.Step);
        if (!status.StepCommand.isEmpty())
            program += QStringLiteral(": %1").arg(status.StepCommand);
        parts << program;
    }
    if (!status.Limits.isEmpty())
        parts << (status.LimitsInForce ? QStringLiteral("limits: %1").arg(status.Limits) : status.Limits);
    if (!status.Alarm.isEmpty())
        parts << QStringLiteral("ALARM: %1").arg(status.Alarm);
    // The recording state is always the last part, whether recording or not.
    parts << (status.Recording.isEmpty() ? QStringLiteral("not recording")
                                         : QStringLiteral("recording %1").arg(status.Recording));
    return parts.join(kSeparator);
}

QString FreshnessLineText(const TFreshness &freshness, const TLinkStatus &link, quint64 ignored,
                          const QString &lastIgnored)
{
    QString text = freshness.Text;
    // The link's text is added only while not connected; a connected link adds nothing.
    if (link.State != TLinkState::Connected && !link.Text.isEmpty())
        text += QStringLiteral("; ") + link.Text;
    // Refused messages appear only when there are some, with the last one quoted.
    if (ignored > 0)
        text += QStringLiteral("; %1 %2 refused, the last: %3")
                    .arg(ignored)
                    .arg(ignored == 1 ? QStringLiteral("message") : QStringLiteral("messages"), lastIgnored);
    return text;
}

TEventMarker EventMarker(const TBenchEvent &event)
{
    TEventMarker marker;
    const QString detail = QString::fromUtf8(event.Detail);
    switch (event.Event) {
    case TRecordEvent::Step: {
        // "step 2: hold 40 30, set-point 40" is marked by its set-point, as the window and a
        // review mark it; "program steps.txt" by its first word
        const qsizetype at = detail.lastIndexOf(QLatin1String("set-point "));
        // 10 is the length of "set-point ", so the marker takes what follows the last one, "40" in
        // the example; without it, the detail's first word is used.
        return {true, at >= 0 ? detail.mid(at + 10) : detail.section(u' ', 0, 0), PlotMarker::Kind::Step};
    }
    case TRecordEvent::Limit:
        // A limit trip keeps its detail as the marker text; the events below get a fixed word.
        return {true, detail, PlotMarker::Kind::Trip};
    case TRecordEvent::DeviceLost:
        return {true, QStringLiteral("device lost"), PlotMarker::Kind::Note};
    case TRecordEvent::DeviceBack:
        return {true, QStringLiteral("device back"), PlotMarker::Kind::Note};
    case TRecordEvent::Config:
        return {true, QStringLiteral("config"), PlotMarker::Kind::Note};
    case TRecordEvent::SimulationOn:
        return {true, QStringLiteral("simulation on"), PlotMarker::Kind::Note};
    case TRecordEvent::SimulationOff:
        return {true, QStringLiteral("simulation off"), PlotMarker::Kind::Note};
    case TRecordEvent::None:
    case TRecordEvent::Setpoint:
    case TRecordEvent::Start:
    case TRecordEvent::Stop:
        // Set-point, start, stop and None get the default-constructed marker.
        break;
    }
    return marker;
}

// Only channels the text names are changed; the others keep the caller's values, so the array must
// be filled beforehand.
void ConfigDecimals(const QByteArray &configText, int32_t (&decimals)[kChannelCount])
{
    // "V x0.1 1 dec"
    for (const QByteArray &part : configText.split(';')) {
        // Whitespace is collapsed first, so " V  x0.1 1 dec " still gives four words.
        const QList<QByteArray> words = part.simplified().split(' ');
        // Only parts of exactly four words, the last "dec" and the second starting with x, are
        // used; the rest are skipped.
        if (words.size() != 4 || words[3] != "dec" || !words[1].startsWith('x'))
            continue;
        bool ok = false;
        // Tracing "V x0.1 1 dec": the words are V, x0.1, 1 and dec, so the value 1 goes to the
        // channel named V; a third word that is not a number leaves ok false and nothing is
        // changed.
        const int value = words[2].toInt(&ok);
        for (const TChannelInfo &c : Channels) {
            // Each channel whose name equals the first word gets the value.
            if (ok && words[0] == c.Name)
                decimals[c.Channel] = value;
        }
    }
}
