// What the main window's sharing panel says of publishing: a word in the panel, and in its tool
// tip where to, whether connected and since when not, and the readings dropped. Pure.
#pragma once

#include "mqtt/LinkStatus.h"

#include <QString>
#include <QTime>

struct TSharingState
{
    bool Publishing = false;   // a publisher runs
    QString Error;             // publish.ini (or --publish) cannot be used: why
    QString Where;             // "mqtt://broker.lab/bench-3"
    TLinkStatus Link;
    QTime NotConnectedSince;   // the watcher's time of day the link was last lost (or publishing began)
    quint64 LinesDropped = 0;
    quint64 EventsWaiting = 0;
};

// "MQTT", "MQTT off" (an error), empty while nothing is published.
QString SharingPanelText(const TSharingState &state);
// "publishing to mqtt://broker.lab/bench-3: connected; 12 readings dropped"
// "publishing to ...: not connected since 15:19:42 (broker.lab:1883 unreachable ...); 3 events waiting"
QString SharingToolTip(const TSharingState &state);
