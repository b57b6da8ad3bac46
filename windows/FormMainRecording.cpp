// Recording from the window: the file is opened and closed here; the receive path, the slider,
// applying the configuration and the port's coming and going add their rows. Recording never
// changes what the window shows or what is sent.
#include "config/ConfigData.h"
#include "chart/iPlot.h"
#include "recording/ChartExport.h"
#include "recording/RecordingFile.h"
#include "windows/FormMain.h"

#include <QMessageBox>
#include <QSaveFile>

bool TFormMain::StartRecording(const QString &file)
{
    if (IsRecording())
        return true;
    const bool opened = file.isEmpty() ? m_recording->Open(QLatin1String(kRecordingsFolder), ConfigData, m_lastSetPoint)
                                       : m_recording->OpenFile(file, ConfigData, m_lastSetPoint);
    if (!opened) {
        recordingFailed(m_recording->ErrorText());
        return false;
    }
    m_simulationRecorded = ConfigData.Simulation() != 0;
    if (m_simulationRecorded)
        m_recording->AppendEvent(TRecordEvent::SimulationOn);
    recordingChanged();
    return true;
}

void TFormMain::StopRecording(const char *detail)
{
    if (!m_recording->IsRecording())
        return;
    m_recording->Close(detail);   // a failure is reported through Failed
    recordingChanged();
}

bool TFormMain::IsRecording() const
{
    return m_recording->IsRecording();
}

// Told in a box that does not hold the window: reception and the chart go on behind it.
void TFormMain::recordingFailed(const QString &reason)
{
    m_recording->Close();
    recordingChanged();
    if (!m_recordingNotice) {
        m_recordingNotice = new QMessageBox(QMessageBox::Warning, tr("Recording stopped"), QString(), QMessageBox::Ok, this);
        m_recordingNotice->setObjectName(QStringLiteral("RecordingNotice"));
        m_recordingNotice->setModal(false);
    }
    m_recordingNotice->setText(tr("The recording could not go on."));
    m_recordingNotice->setInformativeText(reason + tr("\nEvery row written before is in the file."));
    m_recordingNotice->show();
}

// The configuration as applied, and simulation switched on or off, as rows.
void TFormMain::recordConfiguration()
{
    if (!m_recording->IsRecording())
        return;
    m_recording->AppendConfig(ConfigData);
    const bool simulation = ConfigData.Simulation() != 0;
    if (simulation != m_simulationRecorded)
        m_recording->AppendEvent(simulation ? TRecordEvent::SimulationOn : TRecordEvent::SimulationOff);
    m_simulationRecorded = simulation;
}

bool TFormMain::SaveChartData(const QString &path, QString *error) const
{
    std::vector<TChartPoint> points[kChannelCount];
    for (int ch = 0; ch < kChannelCount && ch < P1->ChannelCount(); ++ch) {
        const TiPlotChannel *channel = P1->GetChannel(ch);
        points[ch].reserve(size_t(channel->Count()));
        for (int i = 0; i < channel->Count(); ++i)
            points[ch].push_back(TChartPoint{channel->X(i), channel->Y(i)});
    }
    // the wall-clock instant each chart time stands for, as the chart's own labels show it
    const TiPlot *chart = P1;
    const QByteArray text = ExportChartCsv(points, [chart](double days) {
        const qint64 epochMs = chart->EpochMsAt(days);
        return TWallTime{epochMs, chart->UtcOffsetSecondsAt(epochMs)};
    });
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}
