// The set-point slider: its truncated position goes to the device as one raw byte.
#include "acquisition/SetPoint.h"
#include "serial/ComPort.h"
#include "widgets/iSlider.h"
#include "programs/ProgramSession.h"
#include "recording/RecordingFile.h"
#include "windows/FormMain.h"

void TFormMain::S1PositionChange()
{
    const int p = static_cast<int>(S1->Position());   // toward zero: 37.9 sends 37
    if (!IsSetPoint(p))
        return;
    if (!CP1->Connected())
        return;
    // after a safety trip nothing but the acknowledgement lets the throttle up again
    if (m_session->Tripped())
        return;
    // the user's hand takes over: the program sends nothing more
    if (m_session->IsRunning())
        StopProgram(TProgramOutcome::Hand, tr("stopped: the slider was moved"));
    sendSetPoint(p);
}

bool TFormMain::sendSetPoint(int setPoint)
{
    if (CP1->WriteCh(static_cast<char>(setPoint)) != 1)
        return false;
    m_lastSetPoint = setPoint;
    m_recording->AppendSetpoint(setPoint);
    if (S1->Unsent()) {
        S1->SetUnsent(false);
        S1->setToolTip(QString());
    }
    return true;
}
