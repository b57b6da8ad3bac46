// The set-point slider: its truncated position goes to the session, which sends it to the device
// as one raw byte when nothing holds the throttle; every byte sent is shown on the slider.
#include "session/BenchSession.h"
#include "widgets/iSlider.h"
#include "windows/FormMain.h"

#include <QSignalBlocker>

void TFormMain::S1PositionChange()
{
    const int p = static_cast<int>(S1->Position());   // toward zero: 37.9 sends 37
    m_session->MoveSetPoint(p);
}

void TFormMain::setPointSent(int setPoint, TSetPointSource source)
{
    // a program's or a trip's byte moves the slider without the slider sending it again
    if (source != TSetPointSource::Hand) {
        const QSignalBlocker quiet(S1);
        S1->SetPosition(setPoint);
    }
    if (S1->Unsent()) {
        S1->SetUnsent(false);
        S1->setToolTip(QString());
    }
}
