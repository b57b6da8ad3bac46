// What a watcher window says of the bench it watches, from the bench's own messages: whose
// bench it is and what it does, how fresh its data are, what a marker of an event reads, and the
// decimals its read-outs show. Pure.
#pragma once

#include "acquisition/Channel.h"
#include "chart/PlotOverlay.h"
#include "mqtt/Freshness.h"
#include "mqtt/LinkStatus.h"
#include "mqtt/MessageReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// "bench-3 · COM1 open · program steps.txt, step 3: hold 60 30 · limits: C max 90 · recording
// /srv/bench/recordings/x.csv"; "bench-3 · no status yet" before any came; "bench-3 · offline".
QString WhoseBenchText(const QString &bench, const TStatusMessage &status, bool heard);
// "online", "stale since 15:19:42", "offline", "waiting for the bench"; while the watcher itself
// is cut off from the broker, why ("...; not connected: broker.lab:1883 unreachable"); and the
// messages it refused, with why the last was ("...; 2 messages refused, the last: not JSON").
QString FreshnessLineText(const TFreshness &freshness, const TLinkStatus &link, quint64 ignored = 0,
                          const QString &lastIgnored = QString());

struct TEventMarker
{
    bool Shown = false;
    QString Label;
    PlotMarker::Kind Kind = PlotMarker::Kind::Note;
};
// A step as a step marker labelled with its set-point ("40"), as the window and a review mark
// it; a trip as a trip marker with its text; a lost device, a configuration and simulation as
// notes; set-point, start and stop rows not at all.
TEventMarker EventMarker(const TBenchEvent &event);

// The decimals of each channel as a status's configuration text names them ("V x0.1 1 dec; A
// x0.01 2 dec; ..."); a channel the text does not name keeps its value in decimals.
void ConfigDecimals(const QByteArray &configText, int32_t (&decimals)[kChannelCount]);
