// Opening a recording for review: writes recordings of 1 and 25 million rows (25 million is a day
// at full line rate, every row with all four channels) through the recorder's own row formatter,
// opens each in a review window (offscreen) in a process of its own, and prints MB/s, rows/s,
// the process's peak memory, the bytes held per reading (the chart's series with their summaries,
// and the statistics), the longest turn of the event loop while reading, and the time to draw the
// whole day; then, when Python's pandas is there, the time of pandas.read_csv on the same file
// and the ratio.
// Usage: bench_open [ROWS...] [--folder DIR] [--keep]; files go to a temporary folder unless DIR
// is given, and are removed unless --keep (an existing file of the same name is used as it is).
#include "chart/PlotSeries.h"
#include "chart/PlotTrace.h"
#include "chart/iPlot.h"
#include "recording/RecordRow.h"
#include "recording/RecordingHeader.h"
#include "windows/ReviewRunView.h"
#include "windows/ReviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr qint64 kRowsPerDay = 25000000;
constexpr qint64 kDayMs = 86400000;
constexpr int kTickMs = 5;
constexpr int kReplots = 9;   // the median is printed
const QSize kWindowSize(1100, 760);

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long currentRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Rows at full line rate: a day's 25 million rows a day apart, each line with every channel, the
// set-point changed now and then.
bool writeRecording(const QString &path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 start = 1796115600000;   // 2026-12-01 09:00 UTC
    TRowFormatter formatter;
    QByteArray out(kRecordingHeader);
    TRecordRow row;
    row.EpochMs = start;
    row.UtcOffsetSeconds = 3600;
    row.Event = TRecordEvent::Start;
    row.Line = "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";
    formatter.Append(out, row);
    row.Event = TRecordEvent::None;
    row.Setpoint = 40;
    char line[32];
    for (qint64 i = 0; i < rows; ++i) {
        const qint64 ms = i * kDayMs / kRowsPerDay;
        row.EpochMs = start + ms;
        row.ElapsedMs = ms;
        if (i % 200000 == 0)
            row.Setpoint = int(20 + (i / 200000) % 80);
        const int v = int(118 + i % 9);
        const int a = int(130 + (i * 7) % 300);
        const int r = int(600 + (i * 13) % 2400);
        const int c = int(220 + (i / 1000) % 600);
        row.Values.Value[0] = v * 0.1;
        row.Values.Value[1] = a * 0.01;
        row.Values.Value[2] = r;
        row.Values.Value[3] = c * 0.1;
        for (bool &present : row.Values.Present)
            present = true;
        const int n = std::snprintf(line, sizeof line, "V%05dA%05dR%05dC%05d", v, a, r, c);
        row.Line = std::string_view(line, size_t(n));
        formatter.Append(out, row);
        if (out.size() > (8 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    row.Event = TRecordEvent::Stop;
    row.Values = TLineReadings();
    row.Line = "stopped by the user";
    formatter.Append(out, row);
    return file.write(out) == out.size() && file.flush();
}

double medianReplotMs(QCustomPlot *plot)
{
    plot->replot(QCustomPlot::rpImmediateRefresh);
    std::vector<double> ms;
    for (int i = 0; i < kReplots; ++i) {
        QElapsedTimer clock;
        clock.start();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + kReplots / 2, ms.end());
    return ms[kReplots / 2];
}

// In a process of its own, so that its peak memory is this file's: one line of figures.
int openOne(const QString &path)
{
    QApplication::setQuitOnLastWindowClosed(false);
    TReviewWindow review;
    review.resize(kWindowSize);
    review.show();
    QCoreApplication::processEvents();
    const long rssBefore = currentRssKb();

    QElapsedTimer wall;
    double lastWall = 0, lastCpu = 0, longestWall = 0, longestCpu = 0;
    QTimer ticks;
    ticks.setInterval(kTickMs);
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const double w = double(wall.nsecsElapsed()) / 1e6;
        const double c = threadCpuMs();
        longestWall = std::max(longestWall, w - lastWall);
        longestCpu = std::max(longestCpu, c - lastCpu);
        lastWall = w;
        lastCpu = c;
    });
    QElapsedTimer clock;
    QString why;
    clock.start();
    wall.start();
    lastCpu = threadCpuMs();
    ticks.start();
    if (!review.AddRun(path, &why)) {
        std::fprintf(stderr, "bench_open: %s\n", qPrintable(why));
        return 1;
    }
    QEventLoop loop;
    QObject::connect(&review, &TReviewWindow::LoadFinished, &loop, &QEventLoop::quit);
    if (review.Loading())
        loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ticks.stop();

    const TReviewRunView *run = review.RunView(0);
    const TRunFacts &facts = run->Run().Facts();
    const double readings = double(facts.Readings);
    const double chartBytes = double(run->ChartBytes());
    const double statsBytes = double(run->StatisticsBytes());
    QCoreApplication::processEvents();
    const long rssAfter = currentRssKb();
    TiPlot *chart = review.Chart();
    chart->Reset();
    const double wholeMs = medianReplotMs(chart->Plot());
    const double end = chart->XMin() + chart->XSpan();
    chart->TimeAxisOf(0)->setRange(end - TiPlot::kTimeSpan, end);
    const double windowMs = medianReplotMs(chart->Plot());
    const double mb = double(QFileInfo(path).size()) / 1e6;
    // rows seconds MB/s rows/s peak-MiB held-B/reading (chart stats) rss-B/reading gap-wall gap-cpu whole-ms window-ms
    std::printf("%lld %.3f %.1f %.0f %.0f %.2f %.2f %.2f %.2f %.1f %.1f %.2f %.2f\n", qlonglong(facts.Rows), seconds,
                mb / seconds, double(facts.Rows) / seconds, double(peakRssKb()) / 1024,
                (chartBytes + statsBytes) / readings, chartBytes / readings, statsBytes / readings,
                double(rssAfter - rssBefore) * 1024 / readings, longestWall, longestCpu, wholeMs, windowMs);
    std::fflush(stdout);
    return 0;
}

// pandas.read_csv's seconds for the file, or a negative number when pandas is not there.
double pandasSeconds(const QString &path, QString *python)
{
    const char *script = "import sys, time\n"
                         "import pandas\n"
                         "t = time.perf_counter()\n"
                         "pandas.read_csv(sys.argv[1])\n"
                         "print(time.perf_counter() - t)\n";
    // the system's Python first: Debian's python3-pandas is installed for it
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QString::fromLatin1(script), path});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            continue;
        bool ok = false;
        const double s = p.readAllStandardOutput().trimmed().toDouble(&ok);
        if (ok) {
            *python = candidate;
            return s;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.first() == QStringLiteral("--child"))
        return openOne(args.at(1));

    QString folder;
    const qsizetype folderAt = args.indexOf(QStringLiteral("--folder"));
    if (folderAt >= 0 && folderAt + 1 < args.size()) {
        folder = args.at(folderAt + 1);
        args.remove(folderAt, 2);
    }
    const bool keep = args.removeAll(QStringLiteral("--keep")) > 0;
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    std::vector<qint64> counts;
    for (const QString &a : std::as_const(args))
        counts.push_back(a.toLongLong());
    if (counts.empty())
        counts = {1000000, kRowsPerDay};

    std::printf("%-10s | %8s %7s %9s %6s | %-20s %7s | %-16s | %-11s | %-22s\n", "", "", "", "", "peak", "bytes a reading held",
                "RSS", "longest turn, ms", "draw, ms", "pandas.read_csv");
    std::printf("%10s | %8s %7s %9s %6s | %6s %6s %6s %7s | %7s %8s | %5s %5s | %7s %6s %7s\n", "rows", "MB", "s", "rows/s",
                "MiB", "total", "chart", "stats", "grew", "clock", "own", "day", "10min", "s", "MB/s", "ratio");
    for (const qint64 rows : counts) {
        const QString path = QStringLiteral("%1/bench-open-%2.csv").arg(folder).arg(rows);
        if (!(keep && QFileInfo::exists(path)) && !writeRecording(path, rows)) {
            std::fprintf(stderr, "bench_open: cannot write %s\n", qPrintable(path));
            return 1;
        }
        const double mb = double(QFileInfo(path).size()) / 1e6;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_open: the review of %s failed\n", qPrintable(path));
            return 1;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() < 13)
            return 1;
        QString python;
        const double pandas = pandasSeconds(path, &python);
        const double seconds = f[1].toDouble();
        char pandasText[64] = "not installed (python3-pandas)";
        if (pandas >= 0)
            std::snprintf(pandasText, sizeof pandasText, "%7.2f %6.1f %7.1f", pandas, mb / pandas, pandas / seconds);
        std::printf("%10lld | %8.0f %7.2f %9.0f %6.0f | %6s %6s %6s %7s | %7s %8s | %5s %5s | %s\n", qlonglong(rows), mb,
                    seconds, f[3].toDouble(), f[4].toDouble(), f[5].constData(), f[6].constData(), f[7].constData(),
                    f[8].constData(), f[9].constData(), f[10].constData(), f[11].constData(), f[12].constData(),
                    pandasText);
        std::fflush(stdout);
        if (!keep)
            QFile::remove(path);
    }
    std::printf("MB/s: the file's size over the time from asking to open it to the last chunk taken over\n");
    return 0;
}
