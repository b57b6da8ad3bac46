// The benches on a broker (File > Benches on a broker...): every bench that publishes its status
// there, each online, stale or offline, the program it runs and at which step, and whether a
// safety limit has tripped. Double-click or Enter opens a watcher of that bench. It only listens.
#pragma once

#include "mqtt/FleetWatcher.h"

#include <QMainWindow>

class QLabel;
class QTableWidget;

// The columns of the list.
enum TFleetColumn : int { fcBench, fcState, fcProgram, fcStep, fcAlarm, fcHeard, kFleetColumnCount };

// A cell's text for a bench: "bench-3", "online"/"stale since 15:19:42"/"offline", "steps.txt",
// "3: hold 60 30", "C 92.5 above max 90", "15:19:42" (none for an offline bench). Pure.
QString FleetCellText(const TFleetBench &bench, int column);

class TFleetWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Benches";

    // settings: the broker (its bench name is not used); folder: the program's folder, for
    // the watchers it opens. A window of its own also when it has a parent.
    TFleetWindow(const TBrokerSettings &settings, const QString &folder, QWidget *parent = nullptr,
                 const TLinkTuning &tuning = TLinkTuning());

    TFleetWatcher *Watcher() const { return m_watcher; }
    QTableWidget *Table() const { return m_table; }
    // Opens a watcher of the bench in row; nullptr when the row holds none.
    QMainWindow *OpenRow(int row);

private:
    void refresh();
    void showLink(const TLinkStatus &link);

    TBrokerSettings m_settings;
    QString m_folder;
    TLinkTuning m_tuning;
    TFleetWatcher *m_watcher;
    QTableWidget *m_table;
    QLabel *m_link;
};
