// A tiny bench for the broker tests: publishes as publish.ini in FOLDER says, a status and a
// line every 13.5 ms (19200 baud), and prints each change of its connection on standard
// output, until it is killed. Usage: mqtt-publisher-helper FOLDER
#include "mqtt/BenchPublisher.h"
#include "mqtt/PublishSettings.h"
#include "recording/RecordingClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kLineIntervalMs = 13;   // about 74 lines a second

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mqtt-publisher-helper FOLDER\n");
        return 2;
    }
    const TPublishSettings settings = LoadPublishSettings(QString::fromLocal8Bit(argv[1]));
    if (settings.State != TSettingsState::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(settings.Error));
        return 1;
    }
    TBenchPublisher publisher(settings.Broker);
    QObject::connect(&publisher, &TBenchPublisher::LinkChanged, [](const TLinkStatus &status) {
        std::printf("%s\n", qPrintable(status.Text));
        std::fflush(stdout);
    });
    TBenchStatus status;
    status.Port = QStringLiteral("COM1");
    status.PortOpen = true;
    status.LimitsInForce = true;
    publisher.Status(status);

    TSystemClock clock;
    const int64_t start = clock.MonotonicMs();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TBenchLine line;
        line.EpochMs = clock.WallMs();
        line.UtcOffsetSeconds = clock.UtcOffsetSeconds(line.EpochMs);
        line.ElapsedMs = clock.MonotonicMs() - start;
        line.Readings.Value[chR] = 600;
        line.Readings.Present[chR] = true;
        publisher.Line(line);
    });
    timer.start(kLineIntervalMs);
    return app.exec();
}
