// Applying the configuration to the running window, the Config button that edits it first, and
// the port panel as the device goes and comes back.
#include "chart/iPlot.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "widgets/iSlider.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "windows/ChannelWidgets.h"
#include "windows/FormConfig.h"

#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int kPortPanel = 0;
} // namespace

void TFormMain::ConfigProgram()
{
    const TPortOpening opening = m_session->ApplyConfig();
    const TAppliedConfig &applied = m_session->Applied();
    switch (opening.State) {
    case TPortOpening::TState::NoPort:
        showPortStatus(applied.StatusNoPort, tr("No port: the port setting begins with 0"));
        break;
    case TPortOpening::TState::Opened:
        showPortStatus(applied.StatusOpened, opening.Reason);
        break;
    case TPortOpening::TState::NotOpened: {
        showPortStatus(applied.StatusNotOpened, opening.Waiting ? waitingTip() : opening.Reason);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ALT"), QStringLiteral("Cannot open COM port - Check configuration"),
                        QMessageBox::Ok);
        box.setInformativeText(opening.Reason);
        box.exec();
        break;
    }
    }
    applyMeterRanges(applied);
    applyChartRanges(applied);
    applySampleInterval(applied);
    P1->SetSimulated(ConfigData.Simulation() != 0);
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
        .arg(CP1->Status(), m_session->AwaySince().toString(QStringLiteral("HH:mm:ss")));
}

// The session has stopped a running program and waits for the device: the chart shows the time
// away as a gap, not a line joining both sides, and the readings as old.
void TFormMain::CP1DeviceLost()
{
    for (int i = 0; i < P1->ChannelCount(); ++i)
        P1->GetChannel(i)->AddBreak();
    showPortStatus(m_session->Applied().StatusNotOpened, waitingTip());
    showReadingsOld(true);
    showEnergy();   // no power while away
}

// The device is back: reception goes on, but the set-point is not sent by itself; the slider
// shows that the device has not had its position until the user moves it.
void TFormMain::CP1DeviceBack(qint64 awaySeconds)
{
    const QString back = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    showPortStatus(m_session->Applied().StatusOpened,
                   tr("%1\nCame back at %2 after %3 s away.").arg(CP1->Status(), back).arg(awaySeconds));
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
    P1->SetDeviceLostText(old ? tr("Device lost at %1").arg(m_session->AwaySince().toString(QStringLiteral("HH:mm:ss")))
                              : QString());
}

void TFormMain::CP1WaitEnded()
{
    showPortStatus(m_session->Applied().StatusNotOpened, CP1->Status());
}

void TFormMain::FreeButton1Click()
{
    FormConfig->exec();
    ConfigProgram();
}
