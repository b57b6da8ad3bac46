// Start-up behind the splash window, the cooperative delay it uses, and the close of the port
// at the end.
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "sharing/SessionPublisher.h"
#include "windows/FormMain.h"

#include <QCoreApplication>
#include <QTimer>

bool SleepDone = false;

void TFormMain::FormShow()
{
    if (m_splash)
        m_splash->show();
    ConfigData.Load(kConfigFileName);
    LoadLimits();
    StartPublishing();
    SleepProcess(kFirstDelayMs);
    ConfigProgram();
    SleepProcess(kSecondDelayMs);
    TimerPolling->start();
    if (m_splash)
        m_splash->hide();
}

void TFormMain::SleepProcess(int ms)
{
    SleepDone = false;
    TimerSleep->setInterval(ms);
    TimerSleep->start();
    // every waiting event is handled; between them the thread sleeps until the next one
    while (!SleepDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    TimerSleep->stop();
}

void TFormMain::TimerSleepTimer()
{
    SleepDone = true;
}

void TFormMain::FormClose()
{
    SaveView();
    m_session->End(tr("stopped: the window closed"), "window closed");
    // the stop row's event goes out, then the status says offline
    delete m_publisher;
    m_publisher = nullptr;
}
