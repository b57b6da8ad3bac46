// The receive, decode and display path of the main window: bytes from the port become lines, each
// line is decoded by the pure decoder and its result applied to the registers and the controls.
#include "acquisition/Decoder.h"
#include "acquisition/PanelText.h"
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "widgets/ComboBox.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "programs/ProgramSession.h"
#include "recording/RecordingFile.h"
#include "windows/ChannelWidgets.h"
#include "windows/FormMain.h"

void TFormMain::CP1RxChar(int count)
{
    RxReceive(count, [this](char *buffer, int32_t max) { return CP1->Read(buffer, max); },
              [this] { Parse(); });
}

void TFormMain::Parse()
{
    char line[kParseLineSize];
    TDecodedLine decoded;
    TakeAndDecodeLine(line, ConfigData, decoded);
    const TLineReadings readings = ReadingsOf(decoded);
    m_recording->AppendLine(line, readings);
    m_session->Line(readings);   // the safety limits and a running program's summaries

    const QString text = QString::fromLatin1(line);
    if (decoded.Framing == TFraming::MultiField)
        SB1->SetPanelText(decoded.LinePanel, text);
    for (int i = 0; i < decoded.ReadingCount; ++i) {
        const TReading &r = decoded.Readings[i];
        RecordReading(r.Channel, r.Value);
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
    TPanelTexts texts;
    if (!PanelTexts(CB1->ItemIndex(), Stats, ConfigData, texts))
        return;
    VMUnits->SetText(QLatin1String(texts.Units));
    VMMin->SetText(QLatin1String(texts.Min));
    VMMax->SetText(QLatin1String(texts.Max));
    VMAve->SetText(QLatin1String(texts.Average));
    VMCurrent->SetText(QLatin1String(texts.Current));
}
