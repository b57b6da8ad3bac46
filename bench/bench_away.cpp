// The cost of waiting for a device that is away: a port told to wait for a COM link that is not
// there, for a given time (60 s by default), against an event loop that waits for nothing. Prints
// processor time per hour and as a share of one core.
#include "serial/ComPort.h"
#include "CpuTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Processor seconds the loop used over seconds, waiting or not.
double measure(QCoreApplication &app, int seconds, bool waiting)
{
    TComPort port;
    port.SetPort(QStringLiteral("COMaway"));
    if (waiting)
        port.WaitForDevice();
    const double before = cpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    return cpuSeconds() - before;
}

void print(const char *what, double cpu, int seconds)
{
    std::printf("%-22s %.4f s in %d s: %.2f s an hour, %.4f %% of one core\n", what, cpu, seconds,
                cpu * 3600.0 / seconds, 100.0 * cpu / seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    QTemporaryDir folder;   // a working folder without the link
    QDir::setCurrent(folder.path());
    const double idle = measure(app, seconds, false);
    const double waiting = measure(app, seconds, true);
    print("idle event loop", idle, seconds);
    print("waiting for a device", waiting, seconds);
    return 0;
}
