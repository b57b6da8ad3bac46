// The sample tick, which records the enabled channels on the chart or, in simulation mode, has
// the session make up and decode one line per channel; and the two clear buttons.
#include "acquisition/Stats.h"
#include "chart/iPlot.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "widgets/PCheck.h"
#include "windows/ChannelWidgets.h"

namespace {
// The tick records the chart channels in this order.
constexpr TChannel kTickOrder[] = {chA, chV, chR, chC};
} // namespace

void TFormMain::TimerPollingTimer()
{
    if (ConfigData.Simulation() != 0) {
        m_session->SimulateTick();
        return;
    }
    // no device, no readings: held values drawn on would pass for live ones
    if (!CP1->Connected())
        return;
    for (TChannel ch : kTickOrder) {
        const TChannelWidgets &w = ChannelWidgets[ch];
        if ((this->*w.EnableBox)->Checked())
            P1->GetChannel(w.ChartChannel)->AddYNow(Stats.Current[ch]);
    }
}

void TFormMain::FBClearGClick()
{
    for (int i = 0; i < P1->ChannelCount(); ++i)
        P1->GetChannel(i)->Clear();
}

void TFormMain::FBClearDClick()
{
    m_session->ClearData();
    Display();
}
