// Recording from the window: the session records; the window starts and stops it, says when it
// failed, and saves the chart's own points. Recording never changes what the window shows or
// what is sent.
#include "config/ConfigData.h"
#include "chart/iPlot.h"
#include "recording/ChartExport.h"
#include "recording/RecordingFile.h"
#include "session/BenchSession.h"
#include "windows/FormMain.h"

#include <QMessageBox>
#include <QSaveFile>

bool TFormMain::StartRecording(const QString &file)
{
    if (m_session->StartRecording(file))
        return true;
    showRecordingNotice(m_session->Recording()->ErrorText());
    return false;
}

void TFormMain::StopRecording(const char *detail)
{
    m_session->StopRecording(detail);
}

bool TFormMain::IsRecording() const
{
    return m_session->IsRecording();
}

TRecordingFile *TFormMain::Recording() const
{
    return m_session->Recording();
}

void TFormMain::recordingFailed(const QString &reason)
{
    showRecordingNotice(reason + tr("\nEvery row written before is in the file."));
}

// Told in a box that does not hold the window: reception and the chart go on behind it.
void TFormMain::showRecordingNotice(const QString &reason)
{
    if (!m_recordingNotice) {
        m_recordingNotice = new QMessageBox(QMessageBox::Warning, tr("Recording stopped"), QString(), QMessageBox::Ok, this);
        m_recordingNotice->setObjectName(QStringLiteral("RecordingNotice"));
        m_recordingNotice->setModal(false);
    }
    m_recordingNotice->setText(tr("The recording could not go on."));
    m_recordingNotice->setInformativeText(reason);
    m_recordingNotice->show();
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
