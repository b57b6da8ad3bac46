// How watchers and the fleet list are reached: File > Watch a bench... and File > Benches on a
// broker... of the main window, and --watch on the command line. The broker's user, password and
// CA file come from publish.ini in the program's folder, as a publisher's do.
#pragma once

#include "mqtt/PublishSettings.h"

#include <QString>

class QWidget;
class TFleetWindow;
class TWatchWindow;

// The settings to watch at address (mqtt://[USER@]HOST[:PORT]/BENCH); for the fleet the bench
// may be left out. False, with *why, when they cannot be had.
bool WatchSettings(const QString &folder, const QString &address, bool fleet, TBrokerSettings *settings, QString *why);

// A window of its own, deleted when closed; nullptr with *why when the address cannot be used.
TWatchWindow *OpenWatcher(QWidget *parent, const QString &folder, const QString &address, QString *why);
TFleetWindow *OpenFleet(QWidget *parent, const QString &folder, const QString &address, QString *why);

// Ask for the address (publish.ini's broker offered), then open; a box says why one cannot.
void AskAndWatch(QWidget *parent, const QString &folder);
void AskAndListFleet(QWidget *parent, const QString &folder);
