// Applying the configuration to the running window, and the Config button that edits it first.
#include "config/ApplyConfig.h"
#include "config/ConfigData.h"
#include "config/FormConfig.h"
#include "platform/ComPort.h"
#include "platform/StatusBar.h"
#include "platform/VrMeter.h"
#include "ui/ChannelWidgets.h"

#include <QMessageBox>
#include <QTimer>

namespace {
constexpr int kPortPanel = 0;
} // namespace

void TFormMain::ConfigProgram()
{
    // The applied form of ConfigData is kept in m_applied because CP1DeviceLost later shows its
    // not-opened text.
    m_applied = ApplyConfig(ConfigData);
    // The port is closed first, so a configuration without a port leaves none open, and one with a
    // port reopens it with the new settings.
    if (CP1->Connected())
        CP1->Close();
    QString status = m_applied.StatusNoPort;
    QString tip = tr("No port: the port setting begins with 0");
    if (m_applied.OpensPort) {
        try {
            const TPortSettings &port = m_applied.Port;
            CP1->SetPort(port.Name);
            CP1->SetBaudRate(port.Speed);
            CP1->SetParityBits(port.Parity);
            CP1->SetDataBits(port.DataBits);
            CP1->SetStopBits(port.StopBits);
            // This is set before Open. Any exception from a setter, Open or ClearBuffer goes to
            // the catch, which replaces it with the not-opened text.
            status = m_applied.StatusOpened;
            CP1->Open();
            CP1->ClearBuffer(true, true);
            tip = CP1->Status();
        } catch (...) {
            // Any throw from the port calls ends up here, and the tooltip still takes CP1's own
            // account of what went wrong.
            status = m_applied.StatusNotOpened;
            tip = CP1->Status();
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ALT"),
                            QStringLiteral("Cannot open COM port - Check configuration"), QMessageBox::Ok);
            box.exec();
        }
    }
    showPortStatus(status, tip);
    // Meter ranges and the polling interval are applied whether or not the port opened.
    applyMeterRanges(m_applied);
    applySampleInterval(m_applied);
}

// Each minimum before its maximum: a meter takes only values that keep its range ordered.
void TFormMain::applyMeterRanges(const TAppliedConfig &applied)
{
    for (const TChannelWidgets &w : ChannelWidgets) {
        // w.Meter is a pointer to a member of TFormMain, so each ChannelWidgets entry picks one
        // meter field of this form.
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

void TFormMain::CP1DeviceLost()
{
    // The status texts of the last applied configuration are reused, so a lost device shows the
    // same words as a failed open.
    showPortStatus(m_applied.StatusNotOpened, CP1->Status());
}

void TFormMain::FreeButton1Click()
{
    FormConfig->exec();
    // ConfigProgram runs whatever the dialog returned, so closing the dialog without a change
    // still closes and reopens the port.
    ConfigProgram();
}
