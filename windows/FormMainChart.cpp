// The chart's commands that belong to the window: record, save the data or a picture, the lanes'
// ranges from the configuration, the enable boxes marked in the legend, and the user's view kept
// between runs.
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "chart/PlotToolBar.h"
#include "chart/iPlot.h"
#include "recording/RecordingFile.h"
#include "windows/ChannelWidgets.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {

constexpr int kRecordTipIntervalMs = 1000;

// The user's own settings (~/.config/rotavolt-recorder/view.ini), never Cfg.
constexpr const char *kSettingsFolder = "rotavolt-recorder";
constexpr const char *kSettingsName = "view";

} // namespace

void TFormMain::bindChartTools()
{
    using Tool = PlotToolBar::Tool;
    QAction *record = P1->ToolBar()->Action(Tool::Record);
    connect(record, &QAction::triggered, this, [this](bool on) {
        guard([this, on] {
            if (on)
                StartRecording();
            else
                stopRecordingByHand();
            recordingChanged();
        });
    });
    connect(P1->ToolBar()->Action(Tool::SaveData), &QAction::triggered, this, [this] { guard([this] { saveDataAs(); }); });
    connect(P1->ToolBar()->Action(Tool::SavePicture), &QAction::triggered, this,
            [this] { guard([this] { savePictureAs(); }); });
    for (const TChannelWidgets &w : ChannelWidgets) {
        connect(this->*w.EnableBox, &QAbstractButton::toggled, this,
                [this, channel = w.ChartChannel](bool on) { P1->SetChannelEnabled(channel, on); });
    }
    m_recordTipTimer = new QTimer(this);
    m_recordTipTimer->setInterval(kRecordTipIntervalMs);
    connect(m_recordTipTimer, &QTimer::timeout, this, &TFormMain::recordingChanged);
    recordingChanged();
}

// Stopped from the tool bar or the menu: a notice that does not hold the window names the file.
void TFormMain::stopRecordingByHand()
{
    if (!IsRecording())
        return;
    StopRecording("stopped by the user");
    showNotice(tr("Recording"), tr("The recording stopped: %1 rows in\n%2").arg(Recording()->RowCount()).arg(Recording()->Path()));
}

// The button shows whether a recording runs, and its tool tip the file and its rows; the status
// bar says REC with the time it has run and the file's name.
void TFormMain::recordingChanged()
{
    QAction *record = P1->ToolBar()->Action(PlotToolBar::Tool::Record);
    const bool on = IsRecording();
    record->setChecked(on);
    record->setToolTip(on ? tr("Recording to %1: %2 rows (Ctrl+R stops)").arg(Recording()->Path()).arg(Recording()->RowCount())
                          : tr("Record every reading to a file in recordings/ (Ctrl+R)"));
    const qint64 s = Recording()->ElapsedMs() / 1000;
    const QString elapsed = QStringLiteral("%1:%2:%3")
                                .arg(s / 3600)
                                .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(s % 60, 2, 10, QLatin1Char('0'));
    SB1->SetIndicator(on ? tr("\u25CF REC %1  %2").arg(elapsed, QFileInfo(Recording()->Path()).fileName()) : QString());
    showEnergy();   // a recording starts the count again
    if (on && !m_recordTipTimer->isActive())
        m_recordTipTimer->start();
    else if (!on)
        m_recordTipTimer->stop();
}

// A lane starts from its meter's range, as the configuration sets it.
void TFormMain::applyChartRanges(const TAppliedConfig &applied)
{
    for (const TChannelWidgets &w : ChannelWidgets) {
        const TMeterRange &r = applied.Meters[w.Channel];
        if (r.Min < r.Max)
            P1->SetChannelRange(w.ChartChannel, r.Min, r.Max);
    }
}

void TFormMain::saveDataAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the chart's data"), QStringLiteral("chart.csv"),
                                                      tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveChartData(path, &error))
        QMessageBox::warning(this, tr("Save data"), error);
}

void TFormMain::savePictureAs()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, tr("Save a picture of the chart"), QStringLiteral("chart.png"),
                                                      tr("PNG picture (*.png);;PDF document (*.pdf)"), &filter);
    if (path.isEmpty())
        return;
    QString error;
    if (!P1->SavePicture(path, &error))
        QMessageBox::warning(this, tr("Save picture"), error);
}

void TFormMain::RestoreView()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kSettingsFolder),
                       QLatin1String(kSettingsName));
    if (settings.contains(QStringLiteral("window/geometry")))
        restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
    TiPlot::ViewState view = P1->View();
    view.lanes = settings.value(QStringLiteral("chart/lanes"), view.lanes).toBool();
    view.axesMode = settings.value(QStringLiteral("chart/zoomMode"), view.axesMode == TiPlot::AxesMode::Zoom).toBool()
                        ? TiPlot::AxesMode::Zoom
                        : TiPlot::AxesMode::Scroll;
    view.cursor = settings.value(QStringLiteral("chart/cursor"), view.cursor).toBool();
    P1->SetView(view);
}

void TFormMain::SaveView() const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kSettingsFolder),
                       QLatin1String(kSettingsName));
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    const TiPlot::ViewState view = P1->View();
    settings.setValue(QStringLiteral("chart/lanes"), view.lanes);
    settings.setValue(QStringLiteral("chart/zoomMode"), view.axesMode == TiPlot::AxesMode::Zoom);
    settings.setValue(QStringLiteral("chart/cursor"), view.cursor);
}
