// Recording cost: nanoseconds per formatted CSV row; a burst of rows through a recording file
// as fast as they can be appended (the appending thread's time per row, the process's with the
// writer thread, rows per second to the closed file); and the processor time per row while
// recording at the fastest line rate.
// Usage: bench_record [ROWS [SECONDS [FOLDER]]]; files go to a temporary folder unless FOLDER
// is given, and are removed.
#include "config/ConfigData.h"
#include "recording/RecordRow.h"
#include "recording/RecordingFile.h"
#include "CpuTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// The recorder's budget: at most 30 % on top of 65 % of a core at 135 000 lines/s.
constexpr double kLinesPerSecond = 135000;
constexpr double kBudgetNs = 0.30 * 0.65 * 1e9 / kLinesPerSecond;

double threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

double processCpuNs()
{
    return cpuSeconds() * 1e9;
}

// A multi-field line as the device sends it, with varying digits, and its scaled readings.
struct Line
{
    char text[32];
    int length;
    TLineReadings values;
};

void makeLine(int i, Line &line)
{
    const int v = 100 + i % 100, a = 400 + i % 50, r = 1500 + i % 500, c = 200 + i % 60;
    line.length = std::snprintf(line.text, sizeof line.text, "V%05dA%05dR%05dC%05d", v, a, r, c);
    const double scaled[kChannelCount] = {v * 0.1, a * 0.01, r * 1.0, c * 0.1};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        line.values.Value[ch] = scaled[ch];
        line.values.Present[ch] = true;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    QTemporaryDir temporary;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path();
    // A burst stays below the rows a recording lets wait for the disk (64 MiB of text).
    const int burst = std::min(rows, 500000);

    constexpr int kDistinctLines = 1000;
    static Line lines[kDistinctLines];
    for (int i = 0; i < kDistinctLines; ++i)
        makeLine(i, lines[i]);

    // 1. the formatter alone, into a buffer emptied as the writer empties it
    {
        TRowFormatter formatter;
        QByteArray out;
        out.reserve(2 * 1024 * 1024);
        TRecordRow row;
        row.EpochMs = 1796000000000;
        row.UtcOffsetSeconds = 3600;
        row.Setpoint = 42;
        qint64 bytes = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rows; ++i) {
            const Line &line = lines[i % kDistinctLines];
            row.EpochMs += i % 135 == 0;   // 135 lines a millisecond
            row.ElapsedMs = i / 135;
            row.Values = line.values;
            row.Line = std::string_view(line.text, size_t(line.length));
            formatter.Append(out, row);
            if (out.size() > 1024 * 1024) {
                bytes += out.size();
                out.resize(0);
            }
        }
        const double ns = double(clock.nsecsElapsed()) / rows;
        bytes += out.size();
        std::printf("formatter           %.0f ns per row, %.1f bytes per row\n", ns, double(bytes) / rows);
    }

    TConfigData config;
    config.SetPort("1");
    config.SetV(0, 20, 0.1, 1);
    config.SetA(0, 30, 0.01, 2);
    config.SetR(0, 3000, 1.0, 0);
    config.SetC(-20, 120, 0.1, 1);

    // 2. a burst through a recording file, as fast as rows can be appended
    {
        TRecordingFile file;
        if (!file.Open(folder, config, 42)) {
            std::fprintf(stderr, "%s\n", qPrintable(file.ErrorText()));
            return 1;
        }
        const double thread0 = threadCpuNs();
        const double process0 = processCpuNs();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < burst; ++i) {
            const Line &line = lines[i % kDistinctLines];
            file.AppendLine(std::string_view(line.text, size_t(line.length)), line.values);
        }
        const double appendThreadNs = threadCpuNs() - thread0;
        const bool closed = file.Close();
        const double totalNs = double(clock.nsecsElapsed());
        const double processNs = processCpuNs() - process0;
        const qint64 size = QFileInfo(file.Path()).size();
        std::printf("burst append        %.0f ns per row on the appending thread, %.0f ns of processor time "
                    "per row with the writer\n", appendThreadNs / burst, processNs / burst);
        std::printf("through the writer  %.0f rows/s to the closed file (%d rows, %.1f MB, in %.2f s)\n",
                    burst / (totalNs / 1e9), burst, size / 1e6, totalNs / 1e9);
        if (!closed)
            std::printf("                    failed: %s\n", qPrintable(file.ErrorText()));
        QFile::remove(file.Path());
    }

    // 3. the fastest line rate, paced a millisecond at a time, as the recorder would append
    {
        TRecordingFile file;
        if (!file.Open(folder, config, 42)) {
            std::fprintf(stderr, "%s\n", qPrintable(file.ErrorText()));
            return 1;
        }
        const int perMs = int(kLinesPerSecond / 1000);
        // the pacing costs processor time too: only the appends count for this thread, and
        // the rest of the process's time is the writer's
        const double main0 = threadCpuNs();
        const double process0 = processCpuNs();
        double appendNs = 0;
        QElapsedTimer clock;
        clock.start();
        int appended = 0;
        for (qint64 ms = 0; ms < qint64(seconds) * 1000; ++ms) {
            const qint64 ahead = ms * 1000000 - clock.nsecsElapsed();
            if (ahead > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(ahead));
            const double t0 = threadCpuNs();
            for (int i = 0; i < perMs; ++i, ++appended) {
                const Line &line = lines[appended % kDistinctLines];
                file.AppendLine(std::string_view(line.text, size_t(line.length)), line.values);
            }
            appendNs += threadCpuNs() - t0;
        }
        const double seconds1 = clock.nsecsElapsed() / 1e9;
        const bool closed = file.Close();
        const double writerNs = (processCpuNs() - process0) - (threadCpuNs() - main0);
        std::printf("at %.0f lines/s  %d rows in %.1f s: append %.0f ns + writer %.0f ns = %.0f ns of processor "
                    "time per row; budget %.0f ns%s\n", kLinesPerSecond, appended, seconds1, appendNs / appended,
                    writerNs / appended, (appendNs + writerNs) / appended, kBudgetNs, closed ? "" : " FAILED");
        if (!closed)
            std::printf("                    %s\n", qPrintable(file.ErrorText()));
        QFile::remove(file.Path());
    }
    return 0;
}
