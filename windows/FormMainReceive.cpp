// The receive, decode and display path of the main window: the session turns the bytes of CP1
// into lines, readings and statistics; Parse shows what each line carried, Display the chosen
// channel's statistics.
#include "acquisition/EnergyText.h"
#include "acquisition/PanelText.h"
#include "acquisition/Stats.h"
#include "chart/iPlot.h"
#include "config/ConfigData.h"
#include "session/BenchSession.h"
#include "widgets/ComboBox.h"
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "windows/ChannelWidgets.h"
#include "windows/FormMain.h"

#include <QLabel>
#include <QTimer>

void TFormMain::CP1RxChar(int count)
{
    m_session->Receive(count);
}

void TFormMain::Parse()
{
    const TLineEvent &line = m_session->Line();
    const TDecodedLine &decoded = line.Decoded;
    const QString text = QString::fromLatin1(line.Text);
    if (decoded.Framing == TFraming::MultiField)
        SB1->SetPanelText(decoded.LinePanel, text);
    for (int i = 0; i < decoded.ReadingCount; ++i) {
        const TReading &r = decoded.Readings[i];
        const TChannelWidgets &w = ChannelWidgets[r.Channel];
        if (decoded.Framing == TFraming::MultiField && (this->*w.EnableBox)->Checked())
            P1->GetChannel(w.ChartChannel)->AddYNow(r.Value);
        (this->*w.Meter)->SetPosition(r.MeterPosition);
    }
    if (decoded.Framing == TFraming::SinglePacket && decoded.LinePanel >= 0)
        SB1->SetPanelText(decoded.LinePanel, text);
    if (decoded.ShowsPacket)
        SB1->SetPanelText(kPacketPanel, text);
    if (m_readingsOld)
        showReadingsOld(false);
    Display();
}

void TFormMain::Display()
{
    showEnergy();
    TPanelTexts texts;
    if (!PanelTexts(CB1->ItemIndex(), Stats, ConfigData, texts))
        return;
    VMUnits->SetText(QLatin1String(texts.Units));
    VMMin->SetText(QLatin1String(texts.Min));
    VMMax->SetText(QLatin1String(texts.Max));
    VMAve->SetText(QLatin1String(texts.Average));
    VMCurrent->SetText(QLatin1String(texts.Current));
}

void TFormMain::showEnergy()
{
    if (!m_energyTimer->isActive())
        m_energyTimer->start();
}

// The session's figures; a screen reader hears them as the read-out's description.
void TFormMain::refreshEnergy()
{
    const QString text = EnergyText(m_session->Energy());
    if (text == m_energyReadout->text())
        return;
    m_energyReadout->setText(text);
    m_energyReadout->setAccessibleDescription(text);
}
