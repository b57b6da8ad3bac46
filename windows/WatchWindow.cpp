// A watcher of a bench elsewhere.
#include "windows/WatchWindow.h"

#include "windows/ReadOutLooks.h"

#include "acquisition/PanelText.h"
#include "chart/PlotToolBar.h"
#include "chart/iPlot.h"
#include "widgets/ComboBox.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "widgets/iSlider.h"
#include "windows/ChannelWidgets.h"
#include "windows/StepTable.h"
#include "windows/WatchRecording.h"
#include "windows/WatchTexts.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

constexpr QSize kMeterSize(160, 97);
constexpr QSize kReadOutSize(114, 30);
constexpr QSize kSliderSize(200, 41);
constexpr QSize kWindowSize(1120, 760);

// the read-outs' names, looking as the main window's (kReadOutLooks)
const char *const kReadOutNames[kReadOutCount] = {"WatchUnits", "WatchMax", "WatchMin", "WatchCurrent", "WatchAve"};
// the meters left to right as the main window has them
constexpr TChannel kMeterOrder[] = {chA, chV, chR, chC};

} // namespace

// Controls come before menus because the menus reuse the chart toolbar's actions. The recording
// and watcher are created only after the widgets exist, so every handler their signals reach has
// its labels, meters and chart ready.
TWatchWindow::TWatchWindow(const TBrokerSettings &settings, const QString &folder, QWidget *parent,
                           const TLinkTuning &tuning)
    : QMainWindow(parent), m_folder(folder), m_setpoint(kNoSetPoint)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("WatchWindow"));
    // The title reads as kCaption, then the bench, then the broker host, e.g. "Watching bench-3 on
    // broker.lab".
    setWindowTitle(tr("%1 %2 on %3").arg(QLatin1String(kCaption), settings.Address.Bench, settings.Address.HostText()));
    createControls();
    createMenus();
    // The recording reads m_clock, the same clock the chart uses, so recorded rows carry the
    // bench's stamped times rather than arrival times.
    m_recording = new TWatchRecording(m_clock, this);
    connect(m_recording, &TWatchRecording::Failed, this, &TWatchWindow::recordingFailed);

    m_watcher = new TBenchWatcher(settings, tuning, this);
    connect(m_watcher, &TBenchWatcher::StatusReceived, this, &TWatchWindow::ShowStatus);
    connect(m_watcher, &TBenchWatcher::LinesReceived, this, &TWatchWindow::ShowLines);
    connect(m_watcher, &TBenchWatcher::EventReceived, this, &TWatchWindow::ShowEvent);
    connect(m_watcher, &TBenchWatcher::StepsReceived, this, &TWatchWindow::ShowSteps);
    connect(m_watcher, &TBenchWatcher::FreshnessChanged, this, &TWatchWindow::ShowFreshness);
    // The link state and refused messages are both part of the freshness line, so these signals
    // redraw it just as a freshness change does.
    connect(m_watcher, &TBenchWatcher::LinkChanged, this, &TWatchWindow::ShowFreshness);
    connect(m_watcher, &TBenchWatcher::MessageIgnored, this, &TWatchWindow::ShowFreshness);
    // With an empty status and heard false, this gives the "no status yet" form until the first
    // status arrives.
    m_whose->setText(WhoseBenchText(settings.Address.Bench, TStatusMessage(), false));
    // This fills the freshness line once, since the watcher may not emit anything before the first
    // message or link change.
    ShowFreshness();
    resize(kWindowSize);
}

TWatchWindow::~TWatchWindow() = default;

void TWatchWindow::createControls()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_whose = new QLabel(central);
    m_whose->setObjectName(QStringLiteral("Whose"));
    m_whose->setWordWrap(true);
    m_whose->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_freshness = new QLabel(central);
    m_freshness->setObjectName(QStringLiteral("Freshness"));
    layout->addWidget(m_whose);
    layout->addWidget(m_freshness);

    auto *splitter = new QSplitter(Qt::Vertical, central);
    m_chart = new TiPlot(splitter);
    m_chart->setObjectName(QStringLiteral("WatchChart"));
    m_chart->setAccessibleName(tr("Chart"));
    m_chart->SetLanesShown(true);
    m_chart->ToolBar()->Action(PlotToolBar::Tool::SaveData)->setVisible(false);
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Record)->setToolTip(tr("Record what this window watches"));
    // the chart runs on the bench's time, which each line and event sets
    m_chart->SetClock(PlotClock{[this] { return qint64(m_clock.WallMs()); },
                                [this] { return qint64(m_clock.MonotonicMs()); }});
    // The chart gets one channel per ChannelWidgets entry, in that order, each with its own colour
    // and fixed Y range.
    for (const TChannelWidgets &w : ChannelWidgets) {
        m_chart->AddChannel(QLatin1String(w.ChartName), QLatin1String(w.ChartTitle), QColor::fromRgb(w.ChartColor));
        m_chart->SetChannelRange(w.ChartChannel, w.Min, w.Max);
    }
    m_steps = new TStepTable(splitter);
    m_steps->setWindowFlags(Qt::Widget);   // a pane here, not a window of its own
    splitter->addWidget(m_chart);
    splitter->addWidget(m_steps);
    // A 4:1 stretch gives the chart four fifths of any extra height and the step table one fifth.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    auto *readOuts = new QGridLayout;
    // Each read-out takes one grid row with its label beside it. The chooser goes on row 5 below
    // them and spans both columns.
    for (int i = 0; i < kReadOutCount; ++i) {
        const TReadOutLook &look = kReadOutLooks[i];
        auto *matrix = new TVrMatrix(central);
        matrix->setObjectName(QLatin1String(kReadOutNames[i]));
        matrix->setFixedSize(kReadOutSize);
        matrix->SetColorOff(QColor::fromRgb(look.off));
        matrix->SetColorOn(QColor::fromRgb(look.on));
        matrix->SetText(QLatin1String(look.text));
        matrix->setAccessibleName(QLatin1String(look.label));
        m_readOuts[i] = matrix;
        readOuts->addWidget(matrix, i, 0);
        readOuts->addWidget(new QLabel(QLatin1String(look.label), central), i, 1);
    }
    m_chooser = new TComboBox(central);
    m_chooser->setObjectName(QStringLiteral("WatchChooser"));
    // display hands the chosen index to PanelTexts, so the order of these items decides which
    // channel the read-outs describe.
    m_chooser->addItems({QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("RPM"), QStringLiteral("C\u00B0")});
    m_chooser->setAccessibleName(tr("Channel of the read-outs"));
    connect(m_chooser, &QComboBox::currentIndexChanged, this, &TWatchWindow::display);
    readOuts->addWidget(m_chooser, 5, 0, 1, 2);
    bottom->addLayout(readOuts);
    // Meters are laid out in kMeterOrder but stored by channel, so ShowLines can find a channel's
    // meter directly.
    for (TChannel ch : kMeterOrder) {
        const TChannelWidgets &w = ChannelWidgets[ch];
        auto *meter = new TVrMeter(central);
        meter->setObjectName(QStringLiteral("Watch") + QLatin1String(w.MeterName));
        meter->setFixedSize(kMeterSize);
        meter->SetCaption(QString::fromUtf8(w.Caption));
        meter->SetMaxValue(w.Max);
        meter->SetMinValue(w.Min);
        meter->SetLabels(w.Labels);
        m_meters[ch] = meter;
        bottom->addWidget(meter, 0, Qt::AlignTop);
    }
    // the bench's set-point, shown; a watcher never sends one
    m_slider = new TiSlider(central);
    m_slider->setObjectName(QStringLiteral("WatchSlider"));
    m_slider->setFixedSize(kSliderSize);
    m_slider->setAccessibleName(tr("Set-point of the watched bench (read only)"));
    m_slider->setToolTip(tr("The bench's set-point: a watcher cannot change it"));
    m_slider->setEnabled(false);
    // The slider stays marked unsent until a line or event brings a set-point within
    // kMinSetPoint..kMaxSetPoint.
    m_slider->SetUnsent(true);
    auto *setPoint = new QVBoxLayout;
    setPoint->addStretch(1);
    setPoint->addWidget(new QLabel(tr("Set-point (the bench's)"), central));
    setPoint->addWidget(m_slider);
    bottom->addLayout(setPoint);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    setCentralWidget(central);
}

void TWatchWindow::createMenus()
{
    using Tool = PlotToolBar::Tool;
    // The menu entries are the toolbar's own QAction objects, so checked and enabled states stay
    // the same in both places.
    const auto tool = [this](Tool t) { return m_chart->ToolBar()->Action(t); };
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(tool(Tool::Record));
    file->addAction(tool(Tool::SavePicture));
    file->addAction(tool(Tool::Copy));
    file->addSeparator();
    QAction *clear = file->addAction(tr("C&lear the statistics and chart"));
    clear->setObjectName(QStringLiteral("ActionWatchClear"));
    connect(clear, &QAction::triggered, this, &TWatchWindow::clearData);
    QAction *close = file->addAction(tr("&Close"));
    close->setObjectName(QStringLiteral("ActionWatchClose"));
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, &QWidget::close);
    QMenu *view = menuBar()->addMenu(tr("&View"));
    for (Tool t : {Tool::Lanes, Tool::Fit, Tool::Reset, Tool::Tracking, Tool::ScrollMode, Tool::ZoomMode, Tool::ZoomOut,
                   Tool::ZoomIn, Tool::ZoomBox, Tool::Cursor})
        view->addAction(tool(t));

    // Both the menu and the toolbar toggle this one action. StartRecording then sets its checked
    // state to whether recording really began.
    connect(tool(Tool::Record), &QAction::triggered, this, &TWatchWindow::recordToggled);
    connect(tool(Tool::SavePicture), &QAction::triggered, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, tr("Save the chart as a picture"),
                                                          QStringLiteral("chart.png"), tr("PNG (*.png);;PDF (*.pdf)"));
        QString error;
        // An empty path means the dialog was cancelled, so nothing is saved and no warning is
        // shown.
        if (!path.isEmpty() && !m_chart->SavePicture(path, &error))
            QMessageBox::warning(this, tr("Save picture"), error);
    });
}

void TWatchWindow::ShowStatus(const TStatusMessage &status)
{
    m_heard = true;
    // Only an online status changes the decimals and simulation flag. An offline one keeps what
    // the last online status configured.
    if (status.Online) {
        m_configText = status.Status.Config;
        // The decimals start from the current config, so a channel the text leaves out keeps its
        // last value. For example, "A x0.01 2 dec" sets only A to 2.
        int32_t decimals[kChannelCount];
        for (int i = 0; i < kChannelCount; ++i)
            decimals[i] = m_config.Channel(i).Dec;
        ConfigDecimals(m_configText, decimals);
        for (int i = 0; i < kChannelCount; ++i) {
            TChannelConfig group = m_config.Channel(i);
            group.Dec = decimals[i];
            m_config.SetChannel(i, group);
        }
        m_chart->SetSimulated(status.Status.Simulation);
    }
    m_whose->setText(WhoseBenchText(m_watcher->Bench(), status, m_heard));
    // The line turns red only while the bench is online and reports a non-empty alarm. Any other
    // status clears the colour.
    m_whose->setStyleSheet(status.Online && !status.Status.Alarm.isEmpty() ? QStringLiteral("color: #c00000")
                                                                          : QString());
    // This redraws the read-outs so they take up any new decimal counts.
    display();
}

void TWatchWindow::ShowLines(const QVector<TBenchLine> &lines)
{
    for (const TBenchLine &line : lines) {
        // The clock is set before the points are added, so AddYNow places each point at the
        // bench's stamp for this line.
        m_clock.Set(line.EpochMs, line.UtcOffsetSeconds, line.ElapsedMs);
        for (const TChannelInfo &c : Channels) {
            // A channel missing from a line leaves its meter, statistics and chart trace as they
            // were.
            if (!line.Readings.Present[c.Channel])
                continue;
            const double v = line.Readings.Value[c.Channel];
            RecordReadingInto(m_stats, c.Channel, v);
            m_meters[c.Channel]->SetPosition(MeterPositionOf(v));
            m_chart->GetChannel(ChannelWidgets[c.Channel].ChartChannel)->AddYNow(v);
        }
        // Set-points outside the valid range, such as kNoSetPoint, leave the slider and m_setpoint
        // unchanged.
        if (line.Setpoint >= kMinSetPoint && line.Setpoint <= kMaxSetPoint) {
            m_setpoint = line.Setpoint;
            m_slider->SetPosition(line.Setpoint);
            m_slider->SetUnsent(false);
        }
        m_recording->Line(line);
    }
    // The read-outs are redrawn once per batch, not once per line.
    display();
}

void TWatchWindow::ShowEvent(const TBenchEvent &event)
{
    // The clock is set first so the marker lands at the event's own time on the chart.
    m_clock.Set(event.EpochMs, event.UtcOffsetSeconds, event.ElapsedMs);
    const TEventMarker marker = EventMarker(event);
    if (marker.Shown)
        m_chart->AddMarker(marker.Label, marker.Kind);
    // This uses the same range check as ShowLines, so an event can also move the shown set-point.
    if (event.Setpoint >= kMinSetPoint && event.Setpoint <= kMaxSetPoint) {
        m_setpoint = event.Setpoint;
        m_slider->SetPosition(event.Setpoint);
        m_slider->SetUnsent(false);
    }
    m_recording->Event(event);
}

void TWatchWindow::ShowSteps(const TStepsMessage &steps)
{
    m_steps->SetResults(steps.Steps, 0);
}

void TWatchWindow::ShowFreshness()
{
    // This runs for freshness, link and ignored-message signals alike, and each time rebuilds the
    // whole line from the watcher's current state.
    const TFreshness freshness = m_watcher->Freshness();
    m_freshness->setText(FreshnessLineText(freshness, m_watcher->Link(), m_watcher->Ignored(), m_watcher->LastIgnored()));
    // the chart says so too, where the newest points stop
    const bool old = freshness.State == TFreshnessState::Stale || freshness.State == TFreshnessState::Offline;
    m_chart->SetDeviceLostText(old ? freshness.Text : QString());
    // When offline after at least one status, the watcher's stored status is shown again so the
    // bench line switches to its offline form. ShowStatus never calls back here, so this does not
    // loop.
    if (freshness.State == TFreshnessState::Offline && m_heard)
        ShowStatus(m_watcher->Status());
}

void TWatchWindow::display()
{
    TPanelTexts texts;
    // If PanelTexts fails, the read-outs keep whatever they showed before.
    if (!PanelTexts(m_chooser->ItemIndex(), m_stats, m_config, texts))
        return;
    m_readOuts[0]->SetText(QLatin1String(texts.Units));
    m_readOuts[1]->SetText(QLatin1String(texts.Max));
    m_readOuts[2]->SetText(QLatin1String(texts.Min));
    m_readOuts[3]->SetText(QLatin1String(texts.Current));
    m_readOuts[4]->SetText(QLatin1String(texts.Average));
}

void TWatchWindow::clearData()
{
    // This resets only this window's statistics, chart traces and markers. The recording, step
    // table, clock and decimals are left as they are.
    m_stats = TStatsBlock{};
    for (int i = 0; i < m_chart->ChannelCount(); ++i)
        m_chart->GetChannel(i)->Clear();
    m_chart->ClearMarkers();
    display();
}

bool TWatchWindow::StartRecording(QString *why)
{
    // The recording starts with the last configuration text and set-point seen, which is
    // kNoSetPoint if no valid one has arrived yet.
    const bool ok = m_recording->Start(m_folder, m_watcher->Bench(), m_configText, m_setpoint, why);
    // A failed start unchecks the action the user just checked, so the toggle shows what really
    // happened.
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Record)->setChecked(ok);
    return ok;
}

void TWatchWindow::StopRecording()
{
    m_recording->Stop("stopped by the user");
    m_chart->ToolBar()->Action(PlotToolBar::Tool::Record)->setChecked(false);
}

void TWatchWindow::recordToggled(bool on)
{
    // Unchecking the action stops the recording. Checking it tries to start one and warns with the
    // reason if that fails.
    if (!on) {
        StopRecording();
        return;
    }
    QString why;
    if (!StartRecording(&why))
        QMessageBox::warning(this, tr("Record"), why);
}

void TWatchWindow::recordingFailed(const QString &reason)
{
    // Stopping first unchecks the toggle before the warning appears, so the window never shows a
    // recording that has ended as still running.
    StopRecording();
    QMessageBox::warning(this, tr("Record"), tr("The recording stopped: %1").arg(reason));
}
