// Many benches through one broker: BENCHES publishers in this process, each with its own
// connection, fed synthetic lines at 19200 baud (74 lines a second) and an event a second, publish
// through a mosquitto broker started here to one watcher, a process of its own that reads every
// message as a watcher does. Prints the publishers' processor time per bench, the broker's, the
// latency from the publish call to the watcher's decode (median and 99th percentile), and the
// readings and events lost; once per batching (BATCH_MS 0: a message per line).
// Usage: bench_fleet [BENCHES [SECONDS [BATCH_MS...]]]   (50 benches, 30 s, batching 0 and 75)
#include "mqtt/BenchPublisher.h"
#include "mqtt/MessageReader.h"
#include "CpuTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// 19200 baud at 10 bits a byte is 1920 bytes a second; 1920 / 26 is about 73.8, rounded to 74.
constexpr double kLinesPerSecond = 74;   // 19200 baud, 26-byte lines
// Lines due are worked out from elapsed time, not counted per pass, so a pass that runs late sends
// several lines at once instead of falling behind.
constexpr int kTickMs = 5;

// Processor time of the calling thread only, so the feeder loop's own cost can be taken out of the
// whole process's time.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The watcher subtracts a value taken here in the publishing process from one it takes itself, so
// both processes must read this one steady clock.
int64_t monotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The zeroed address has port 0, so bind lets the kernel choose an unused loopback port, which
// getsockname reads back.
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Processor seconds of another process, from /proc/PID/stat (user and system).
double processSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces, so fields are counted from past the last
    // ')' and its space; index 0 is then the state, so 11 and 12 are user and system time in clock
    // ticks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The watcher: subscribes to every bench's readings and events, reads each message, and when
// standard input closes prints what it received.
int watch(int port)
{
    // Filled by mosquitto's network thread in the callback and read by this thread at the end,
    // hence the mutex; sets of (bench, number) count a message delivered twice only once.
    struct TState
    {
        std::mutex Mutex;
        std::vector<int64_t> LatencyUs;
        std::set<std::pair<QString, int>> Lines, Events;
        quint64 Refused = 0;
    } state;
    mosquitto_lib_init();
    // A null id with a clean session lets the library choose the id; state comes back to the
    // callback as self.
    mosquitto *m = mosquitto_new(nullptr, true, &state);
    mosquitto_message_callback_set(m, [](mosquitto *, void *self, const mosquitto_message *message) {
        auto *s = static_cast<TState *>(self);
        const TMessageRead read = ReadBenchMessage(
            QByteArrayView(message->topic), QByteArrayView(static_cast<const char *>(message->payload), message->payloadlen));
        // The time is taken before the lock, so waiting for the mutex is not counted as latency.
        const int64_t now = monotonicUs();
        const std::lock_guard<std::mutex> lock(s->Mutex);
        if (!read.Ok()) {
            ++s->Refused;
            return;
        }
        for (const TBenchLine &line : read.Message.Lines) {
            // V carries the line's number, C the time of the publish call
            s->Lines.insert({read.Message.Bench, int(line.Readings.Value[chV])});
            s->LatencyUs.push_back(now - int64_t(line.Readings.Value[chC]));
        }
        // Detail holds the event's number as text, counted from 0 by the feeder.
        if (read.Message.Topic == TTopic::Events)
            s->Events.insert({read.Message.Bench, read.Message.Event.Detail.toInt()});
    });
    if (mosquitto_connect(m, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS)
        return 1;
    mosquitto_subscribe(m, nullptr, "rotavolt/+/readings", 0);
    // Readings at QoS 0, events at QoS 1; an event delivered twice lands once in the set.
    mosquitto_subscribe(m, nullptr, "rotavolt/+/events", 1);
    // The network loop runs in a thread of its own, so messages keep arriving while this thread
    // blocks on standard input.
    mosquitto_loop_start(m);
    // Time for the connection and subscriptions before "ready", which the parent waits for before
    // it starts publishing.
    QThread::msleep(300);
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    // Standard input closes when the parent closes its write channel, after its publishers are
    // gone.
    while (read(0, &c, 1) > 0) {
    }
    mosquitto_disconnect(m);
    mosquitto_loop_stop(m, false);
    const std::lock_guard<std::mutex> lock(state.Mutex);
    std::vector<int64_t> &l = state.LatencyUs;
    std::sort(l.begin(), l.end());
    // Index q·(n−1), truncated, in ms: with 1000 latencies, 0.99 picks index 989; with none, 0.
    const auto at = [&l](double q) { return l.empty() ? 0.0 : l[size_t(q * double(l.size() - 1))] / 1000.0; };
    // Seven fields, in the order main's sscanf reads them: lines, events, refused, median, 99th
    // percentile, longest, watcher CPU seconds.
    std::printf("%zu %zu %llu %.2f %.2f %.2f %.3f\n", state.Lines.size(), state.Events.size(),
                static_cast<unsigned long long>(state.Refused), at(0.5), at(0.99), at(1.0), cpuSeconds());
    return 0;
}

struct TRun
{
    double PublisherCpuPerBench;   // s, its thread and the caller's calls
    double BrokerCpu;              // s
    double WatcherCpu;
    quint64 LinesSent, EventsSent, LinesDropped;
    QByteArray Watcher;            // its line of figures
};

// Starts a broker and a watcher, feeds the publishers for the given seconds, then gathers the
// figures; each call uses a fresh port and folder.
TRun run(const QString &self, int benches, int seconds, int batchMs)
{
    TRun result{};
    QTemporaryDir dir;
    const int port = freePort();
    QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
    config.open(QIODevice::WriteOnly);
    // No credentials are needed; tcp_nodelay stops small messages being held back, which would add
    // to the latency measured.
    config.write("listener " + QByteArray::number(port) + " 127.0.0.1\nallow_anonymous true\nmax_queued_messages 100000\nset_tcp_nodelay true\n");
    config.close();
    QProcess broker;
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    // A non-empty path list replaces PATH, so only /usr/sbin is searched.
    broker.start(QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")}),
                 {QStringLiteral("-c"), config.fileName()});
    broker.waitForStarted();
    // The broker needs to be listening before the watcher connects, or the watcher's connect fails
    // and it returns 1.
    QThread::msleep(300);

    QProcess watcher;
    // The watcher's decoding runs in another process, so it stays out of this process's processor
    // time.
    watcher.start(self, {QStringLiteral("--watch"), QString::number(port)});
    watcher.waitForReadyRead(10000);
    watcher.readLine();   // ready

    std::vector<std::unique_ptr<TBenchPublisher>> publishers;
    TPublishTuning tuning;
    tuning.BatchMs = batchMs;
    for (int b = 0; b < benches; ++b) {
        TBrokerSettings settings;
        settings.Address.Host = QStringLiteral("127.0.0.1");
        settings.Address.Port = port;
        settings.Address.Bench = QStringLiteral("bench-%1").arg(b + 1);
        publishers.push_back(std::make_unique<TBenchPublisher>(settings, tuning));
    }
    QThread::msleep(1000);   // all connected

    const double cpuBefore = cpuSeconds();
    const double feederBefore = threadSeconds();
    int64_t inCallsNs = 0;   // the feeder's time inside the publishers' calls
    const double brokerBefore = processSeconds(broker.processId());
    const int64_t start = monotonicUs();
    const int64_t end = start + int64_t(seconds) * 1000000;
    std::vector<int> lines(benches, 0), events(benches, 0);
    TBenchStatus status;
    status.Port = QStringLiteral("COM1");
    status.PortOpen = true;
    for (auto &p : publishers)
        p->Status(status);
    for (int64_t now = start; now < end; now = monotonicUs()) {
        const double elapsed = double(now - start) / 1e6;
        for (int b = 0; b < benches; ++b) {
            // each bench's lines evenly spread, benches offset from each other
            const int due = int((elapsed + b / (kLinesPerSecond * benches)) * kLinesPerSecond);
            while (lines[b] < due) {
                TBenchLine line;
                line.EpochMs = 1797000000000 + (now - start) / 1000;
                line.ElapsedMs = (now - start) / 1000;
                // lines[b] is incremented here, so R below uses the next number and stays within
                // 600 to 606.
                line.Readings.Value[chV] = lines[b]++;
                line.Readings.Present[chV] = true;
                line.Readings.Value[chR] = 600 + lines[b] % 7;
                line.Readings.Present[chR] = true;
                // Stamped just before the call, so latency covers the publisher, the broker and
                // the watcher's decode.
                line.Readings.Value[chC] = double(monotonicUs());
                line.Readings.Present[chC] = true;
                line.Setpoint = 40;
                const auto before = std::chrono::steady_clock::now();
                publishers[b]->Line(line);
                inCallsNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before).count();
            }
            // At most one event per pass: at elapsed 3.4 s a bench's count rises to 3.
            if (events[b] < int(elapsed)) {
                TBenchEvent event;
                event.Event = TRecordEvent::Setpoint;
                event.Setpoint = 40;
                event.Detail = QByteArray::number(events[b]++);
                publishers[b]->Event(event);
            }
        }
        QThread::usleep(kTickMs * 1000);
    }
    const double feeder = threadSeconds() - feederBefore;
    // The pause comes before the processor time is read, so the publishers' last sending is
    // counted.
    QThread::msleep(500);   // the last batches go out
    // the publishers' threads, and the calls on the caller's side; not the making of lines
    const double cpu = cpuSeconds() - cpuBefore - feeder + double(inCallsNs) / 1e9;
    result.BrokerCpu = processSeconds(broker.processId()) - brokerBefore;
    result.PublisherCpuPerBench = cpu / benches;
    for (int b = 0; b < benches; ++b) {
        result.LinesSent += quint64(lines[b]);
        result.EventsSent += quint64(events[b]);
        result.LinesDropped += publishers[b]->Counts().LinesDropped;
    }
    // Publishers are destroyed before the watcher's input closes, so their last messages are sent
    // before it prints its figures.
    publishers.clear();
    watcher.closeWriteChannel();
    watcher.waitForFinished(30000);
    result.Watcher = watcher.readAllStandardOutput().trimmed();
    broker.terminate();
    broker.waitForFinished();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // The watcher mode, started by run as a child of this same program.
    if (argc == 3 && QByteArray(argv[1]) == "--watch")
        return watch(atoi(argv[2]));
    QCoreApplication app(argc, argv);
    const int benches = argc > 1 ? atoi(argv[1]) : 50;
    const int seconds = argc > 2 ? atoi(argv[2]) : 30;
    std::vector<int> batches;
    for (int i = 3; i < argc; ++i)
        batches.push_back(atoi(argv[i]));
    if (batches.empty())
        batches = {0, 75};
    std::printf("%d benches at %.0f lines/s each and an event a second, %d s, one broker, one watcher\n", benches,
                kLinesPerSecond, seconds);
    for (const int batchMs : batches) {
        const TRun r = run(QCoreApplication::applicationFilePath(), benches, seconds, batchMs);
        unsigned long long linesGot = 0, eventsGot = 0, refused = 0;
        double p50 = 0, p99 = 0, worst = 0, watcherCpu = 0;
        // Fields the watcher did not print stay 0.
        std::sscanf(r.Watcher.constData(), "%llu %llu %llu %lf %lf %lf %lf", &linesGot, &eventsGot, &refused, &p50,
                    &p99, &worst, &watcherCpu);
        std::printf("\n%s\n", batchMs == 0 ? "a message per line" : qPrintable(QStringLiteral("batches of at most %1 ms").arg(batchMs)));
        std::printf("  publisher, per bench: %.3f %% of a core\n", 100.0 * r.PublisherCpuPerBench / seconds);
        std::printf("  broker:               %.2f %% of a core\n", 100.0 * r.BrokerCpu / seconds);
        std::printf("  watcher:              %.2f %% of a core (decoding every message)\n", 100.0 * watcherCpu / seconds);
        std::printf("  latency, publish call to the watcher's decode: median %.2f ms, 99th percentile %.2f ms, "
                    "longest %.2f ms\n", p50, p99, worst);
        // min keeps the unsigned subtraction from wrapping when more lines are received than sent.
        std::printf("  readings: %llu sent, %llu received, %.4f %% lost (%llu dropped by the publishers)\n",
                    static_cast<unsigned long long>(r.LinesSent), linesGot,
                    r.LinesSent ? 100.0 * double(r.LinesSent - std::min<quint64>(r.LinesSent, linesGot)) / double(r.LinesSent) : 0.0,
                    static_cast<unsigned long long>(r.LinesDropped));
        std::printf("  events: %llu sent, %llu received, %llu lost; messages refused by the watcher: %llu\n",
                    static_cast<unsigned long long>(r.EventsSent), eventsGot,
                    static_cast<unsigned long long>(r.EventsSent - std::min<quint64>(r.EventsSent, eventsGot)), refused);
    }
    return 0;
}
