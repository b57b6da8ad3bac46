// A watcher: a read-only window of a bench elsewhere, from what it publishes to the broker (see
// mqtt/BenchWatcher.h). It shows the bench's meters, read-outs and set-point, its chart with
// lanes, tools and its events as markers, the step table of a program that ended, and a status
// line saying whose bench it is and how fresh its data are. It keeps statistics of its own (never
// the window's Stats or ConfigData), opens no port and sends nothing: its slider is shown
// disabled, and it has no program, limit or configuration commands. It can record what it
// watches (WatchRecording.h).
#pragma once

#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "mqtt/BenchWatcher.h"
#include "windows/WatchedClock.h"

#include <QMainWindow>

class QLabel;
class TComboBox;
class TiPlot;
class TiSlider;
class TStepTable;
class TVrMatrix;
class TVrMeter;
class TWatchRecording;

class TWatchWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = "Watching";

    // Watches settings.Address.Bench. folder: the program's folder, where its recordings go. A
    // window of its own also when it has a parent.
    TWatchWindow(const TBrokerSettings &settings, const QString &folder, QWidget *parent = nullptr,
                 const TLinkTuning &tuning = TLinkTuning());
    ~TWatchWindow() override;

    TBenchWatcher *Watcher() const { return m_watcher; }
    TiPlot *Chart() const { return m_chart; }
    TVrMeter *Meter(TChannel channel) const { return m_meters[channel]; }
    TVrMatrix *ReadOut(int index) const { return m_readOuts[index]; }   // units, max, min, current, mean
    TComboBox *Chooser() const { return m_chooser; }
    TiSlider *Slider() const { return m_slider; }
    TStepTable *Steps() const { return m_steps; }
    QLabel *Whose() const { return m_whose; }
    QLabel *Freshness() const { return m_freshness; }
    // Its own statistics of the bench's readings since it began to watch (or Clear).
    const TStatsBlock &Statistics() const { return m_stats; }
    TWatchRecording *Recording() const { return m_recording; }

    // Recording what it watches, into recordings/BENCH/; false with *why when it cannot.
    bool StartRecording(QString *why);
    void StopRecording();

    // What it shows of the bench's messages (the watcher's signals come here).
    void ShowStatus(const TStatusMessage &status);
    void ShowLines(const QVector<TBenchLine> &lines);
    void ShowEvent(const TBenchEvent &event);
    void ShowSteps(const TStepsMessage &steps);
    void ShowFreshness();

private:
    void createControls();
    void createMenus();
    void display();
    void clearData();
    void recordToggled(bool on);
    void recordingFailed(const QString &reason);

    QString m_folder;
    TBenchWatcher *m_watcher = nullptr;
    TWatchedClock m_clock;
    TStatsBlock m_stats{};
    TConfigData m_config{};   // the decimals the bench's configuration names, nothing else
    QByteArray m_configText;
    int32_t m_setpoint;
    bool m_heard = false;

    TiPlot *m_chart;
    TVrMeter *m_meters[kChannelCount];
    TVrMatrix *m_readOuts[5];
    TComboBox *m_chooser;
    TiSlider *m_slider;
    TStepTable *m_steps;
    QLabel *m_whose;
    QLabel *m_freshness;
    TWatchRecording *m_recording;
};
