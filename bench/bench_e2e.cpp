// End to end over a pseudo-terminal: the bench device sends multi-field lines as fast as the
// recorder takes them for a given time (60 s by default); prints bytes per second, the lines
// sent against the lines decoded (none may be lost) and the processor time used. Run without a
// mode it runs itself twice, without and with recording, and prints both and their ratio; with
// recording the rows written must equal the lines sent.
//   bench_e2e [SECONDS]               both runs and the comparison
//   bench_e2e SECONDS plain|record    one run
#include "BenchDevice.h"
#include "acquisition/Stats.h"
#include "widgets/StatusBar.h"
#include "recording/RecordingFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

// Rows of a recording that are lines, not events: nine fields with an empty event.
long long lineRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long long rows = 0;
    file.readLine();   // the header
    while (!file.atEnd()) {
        const QByteArray row = file.readLine();
        // time,elapsed,V,A,RPM,C,setpoint,event,line: the event is the eighth field
        int commas = 0;
        qsizetype i = 0;
        for (; i < row.size() && commas < 7; ++i)
            commas += row[i] == ',';
        if (commas == 7 && i < row.size() && row[i] == ',')
            ++rows;
    }
    return rows;
}

int runOnce(int argc, char *argv[], int seconds, bool record)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // the device starts once the recorder has opened (and emptied) the line
    constexpr int kWait = 2;
    BenchDevice device({"--fast", "--wait", QString::number(kWait), "--duration", QString::number(seconds + kWait)});
    TFormMain form;
    FormMain = &form;
    if (!BenchDevice::openRecorder(form, 0))
        return 1;
    form.show();
    form.TimerPolling->start();
    if (record && !form.StartRecording()) {
        std::fprintf(stderr, "could not record: %s\n", qPrintable(form.Recording()->ErrorText()));
        return 1;
    }
    // every P packet differs from the one before, so each shows as a change of panel 5
    long long packets = 0;
    QObject::connect(form.SB1, &TStatusBar::PanelTextChanged, [&](int panel, const QString &) {
        if (panel == 5)
            ++packets;
    });

    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot((seconds + kWait) * 1000 + 1500, &app, &QCoreApplication::quit);   // the device's last bytes
    app.exec();
    form.StopRecording("end of the benchmark");
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;

    long long linesSent = 0, bytesSent = 0;
    if (!device.finish(linesSent, bytesSent, 10000)) {
        std::fprintf(stderr, "no summary from the bench device\n");
        return 1;
    }
    const long long decoded = Stats.Count[chV] + packets;
    std::printf("mode                %s\n", record ? "recording" : "not recording");
    std::printf("duration            %.1f s\n", elapsed);
    std::printf("bytes sent          %lld (%.0f bytes/s over %d s)\n", bytesSent, bytesSent / double(seconds), seconds);
    std::printf("lines sent          %lld\n", linesSent);
    std::printf("lines decoded       %lld (%lld multi-field, %lld P packets)\n", decoded, (long long)Stats.Count[chV], packets);
    std::printf("lost                %lld\n", linesSent - decoded);
    long long rows = -1;
    if (record) {
        rows = lineRows(form.Recording()->Path());
        std::printf("rows written        %lld (%s)\n", rows, rows == linesSent ? "one per line sent" : "NOT one per line sent");
    }
    std::printf("recorder CPU        %.1f s (%.0f %% of one core)\n", cpu, 100.0 * cpu / elapsed);
    std::printf("CPU per line        %.2f us\n", linesSent ? 1e6 * cpu / double(linesSent) : 0.0);
    std::printf("bench-device CPU    %.1f s\n", cpuSeconds(RUSAGE_CHILDREN));
    form.CP1->Close();
    return linesSent == decoded && (!record || rows == linesSent) ? 0 : 2;
}

// A run of this program in a mode of its own; its output, and the processor time per line it
// printed.
bool runChild(const char *self, int seconds, const char *mode, double &usPerLine)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), {QString::number(seconds), QLatin1String(mode)});
    if (!child.waitForFinished((seconds + 60) * 1000))
        return false;
    const QByteArray out = child.readAllStandardOutput();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::printf("\n");
    const auto match = QRegularExpression(QStringLiteral("CPU per line +([0-9.]+) us")).match(QString::fromLatin1(out));
    usPerLine = match.hasMatch() ? match.captured(1).toDouble() : 0;
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && match.hasMatch();
}

} // namespace

int main(int argc, char *argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (argc > 2)
        return runOnce(argc, argv, seconds, QByteArray(argv[2]) == "record");

    QCoreApplication app(argc, argv);
    double plain = 0, recording = 0;
    const bool ok = runChild(argv[0], seconds, "plain", plain) && runChild(argv[0], seconds, "record", recording);
    std::printf("processor time per line: %.2f us without recording, %.2f us with: %.2f times (at most 1.3 wanted)\n",
                plain, recording, plain > 0 ? recording / plain : 0.0);
    return ok ? 0 : 2;
}
