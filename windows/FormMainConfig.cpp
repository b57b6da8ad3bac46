// Applying the configuration to the running window, and the Config button that edits it first.
#include "config/ApplyConfig.h"
#include "config/ConfigData.h"
#include "acquisition/RxLine.h"
#include "windows/FormConfig.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "recording/RecordingFile.h"
#include "windows/ChannelWidgets.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int kPortPanel = 0;
} // namespace

void TFormMain::ConfigProgram()
{
    m_applied = ApplyConfig(ConfigData);
    // also ends a wait for a lost device: the port named now is the one to open
    CP1->Close();
    QString status = m_applied.StatusNoPort;
    QString tip = tr("No port: the port setting begins with 0");
    if (m_applied.OpensPort) {
        try {
            ApplyPortSettings(*CP1, m_applied.Port);
            status = m_applied.StatusOpened;
            CP1->Open();
            CP1->ClearBuffer(true, true);
            tip = CP1->Status();
        } catch (...) {
            status = m_applied.StatusNotOpened;
            const QString noConfig =
                NoConfigText(ConfigData, QFileInfo::exists(QLatin1String(kConfigFileName)), QDir::currentPath());
            const QString reason = noConfig.isEmpty() ? CP1->Status() : noConfig;
            tip = reason;
            // a missing device is waited for: it may be plugged in later
            if (CP1->Failure() == TOpenFailure::NoDevice && noConfig.isEmpty()) {
                m_awaySince = QDateTime::currentDateTime();
                tip = waitingTip();
                CP1->WaitForDevice();
            }
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ALT"),
                            QStringLiteral("Cannot open COM port - Check configuration"), QMessageBox::Ok);
            box.setInformativeText(reason);
            box.exec();
        }
    }
    showPortStatus(status, tip);
    applyMeterRanges(m_applied);
    applyChartRanges(m_applied);
    applySampleInterval(m_applied);
    P1->SetSimulated(ConfigData.Simulation() != 0);
    recordConfiguration();
    // a multiplier of 0 leaves a limit nothing to act on
    LoadLimits();
}

// Each minimum before its maximum: a meter takes only values that keep its range ordered.
void TFormMain::applyMeterRanges(const TAppliedConfig &applied)
{
    for (const TChannelWidgets &w : ChannelWidgets) {
        TVrMeter *meter = this->*w.Meter;
        meter->SetMinValue(applied.Meters[w.Channel].Min);
        meter->SetMaxValue(applied.Meters[w.Channel].Max);
    }
}

void TFormMain::applySampleInterval(const TAppliedConfig &applied)
{
    // QTimer restarts on every setInterval, even to the same value
    if (applied.SetsInterval && TimerPolling->interval() != applied.IntervalMs)
        TimerPolling->setInterval(applied.IntervalMs);
}

void TFormMain::showPortStatus(const QString &text, const QString &toolTip)
{
    SB1->SetPanelText(kPortPanel, text);
    SB1->SetPanelToolTip(kPortPanel, toolTip);
}

QString TFormMain::waitingTip() const
{
    return tr("%1\nAway since %2: waiting for it, trying once a second.")
        .arg(CP1->Status(), m_awaySince.toString(QStringLiteral("HH:mm:ss")));
}

void TFormMain::CP1DeviceLost()
{
    // nothing is sent to a device that comes back: a running program is over
    StopProgram(TProgramOutcome::DeviceLost, tr("stopped: the device went away"));
    // the chart shows the time away as a gap, not a line joining both sides
    for (int i = 0; i < P1->ChannelCount(); ++i)
        P1->GetChannel(i)->AddBreak();
    m_awaySince = QDateTime::currentDateTime();
    showPortStatus(m_applied.StatusNotOpened, waitingTip());
    showReadingsOld(true);
    m_recording->AppendEvent(TRecordEvent::DeviceLost, CP1->Status().toStdString());
    CP1->WaitForDevice();
}

// The device is back: reception goes on, but the set-point is not sent by itself; the slider
// shows that the device has not had its position until the user moves it.
void TFormMain::CP1DeviceBack()
{
    RxDiscardLine();
    const QDateTime now = QDateTime::currentDateTime();
    const QString back = now.toString(QStringLiteral("HH:mm:ss"));
    showPortStatus(m_applied.StatusOpened, tr("%1\nCame back at %2 after %3 s away.")
                                               .arg(CP1->Status(), back)
                                               .arg(m_awaySince.secsTo(now)));
    m_recording->AppendEvent(TRecordEvent::DeviceBack, CP1->Status().toStdString());
    S1->SetUnsent(true);
    S1->setToolTip(tr("The device came back at %1 and has not received a set-point since: move the slider "
                      "to send one.").arg(back));
}

// While the device is away, what the meters, read-outs and chart show is old and they say so,
// until a line is decoded again.
void TFormMain::showReadingsOld(bool old)
{
    if (old == m_readingsOld)
        return;
    m_readingsOld = old;
    for (const TChannelWidgets &w : ChannelWidgets)
        (this->*w.Meter)->SetStale(old);
    for (TVrMatrix *readout : {VMUnits, VMMax, VMMin, VMCurrent, VMAve})
        readout->SetStale(old);
    P1->SetDeviceLostText(old ? tr("Device lost at %1").arg(m_awaySince.toString(QStringLiteral("HH:mm:ss"))) : QString());
}

void TFormMain::CP1WaitEnded()
{
    showPortStatus(m_applied.StatusNotOpened, CP1->Status());
}

void TFormMain::FreeButton1Click()
{
    FormConfig->exec();
    ConfigProgram();
}
