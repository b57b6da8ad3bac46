// The sharing panel's texts.
#include "windows/SharingTexts.h"

QString SharingPanelText(const TSharingState &state)
{
    // An error wins over every other state, so a failed setup shows "MQTT off" even if Publishing
    // is also set.
    if (!state.Error.isEmpty())
        return QStringLiteral("MQTT off");
    if (!state.Publishing)
        return QString();
    // While publishing but not connected, the panel still shows a marked variant of the word
    // rather than the empty text used when nothing publishes.
    return state.Link.State == TLinkState::Connected ? QStringLiteral("MQTT") : QStringLiteral("MQTT \u2013");
}

QString SharingToolTip(const TSharingState &state)
{
    if (!state.Error.isEmpty())
        return QStringLiteral("not publishing: %1 (File > Sharing...)").arg(state.Error);
    if (!state.Publishing)
        return QString();
    QString text = QStringLiteral("publishing to %1: ").arg(state.Where);
    if (state.Link.State == TLinkState::Connected) {
        text += QStringLiteral("connected");
    } else {
        text += QStringLiteral("not connected since %1").arg(state.NotConnectedSince.toString(QStringLiteral("HH:mm:ss")));
        QString why = state.Link.Text;
        // The link's own "not connected: " prefix is stripped so the tip does not repeat it right
        // after "not connected since ...".
        why.remove(QStringLiteral("not connected: "));
        if (!why.isEmpty())
            text += QStringLiteral(" (%1)").arg(why);
    }
    // Dropped readings are always stated, even at 0, and waiting events only when there are some;
    // a count of 1 takes the singular, as in "1 reading dropped".
    text += QStringLiteral("; %1 %2 dropped").arg(state.LinesDropped).arg(state.LinesDropped == 1 ? "reading" : "readings");
    if (state.EventsWaiting > 0)
        text += QStringLiteral("; %1 %2 waiting").arg(state.EventsWaiting).arg(state.EventsWaiting == 1 ? "event" : "events");
    return text;
}
