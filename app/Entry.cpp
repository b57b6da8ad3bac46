// What the executable does with its command line.
#include "app/Entry.h"

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/Program.h"
#include "windows/RunReport.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// Both identify and prefixed print this name, so the help text, the error lines and the hint to
// run with --headless all agree.
constexpr const char *kProgramName = "rotavolt-recorder";

// Called after each application object is made, including the short-lived one used for parsing.
void identify()
{
    QCoreApplication::setApplicationName(QLatin1String(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROTAVOLT_VERSION));
}

void print(std::FILE *to, const QString &text)
{
    // The text goes out in the local 8-bit encoding, with its length given to fwrite, so an empty
    // Output or Error writes nothing.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    // Flushed at once, because the callers return an exit status right after printing.
    std::fflush(to);
}

QString prefixed(const QString &message)
{
    return QLatin1String(kProgramName) + QStringLiteral(": ") + message + QLatin1Char('\n');
}

// The program's folder becomes the working directory: Cfg, recordings/ and the COM links are
// found there by their relative names.
bool enterFolder(const TLaunch &launch, QString &error)
{
    // An empty Folder together with no UserFolder leaves the working directory where the shell
    // started the program.
    QString folder = launch.Folder;
    if (launch.UserFolder) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // mkpath also succeeds when the folder already exists, so only an unknown location or a
        // failed creation is refused.
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            error = QStringLiteral("cannot make the user's data folder %1").arg(folder);
            return false;
        }
    }
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        error = QStringLiteral("cannot enter the folder %1").arg(folder);
        return false;
    }
    return true;
}

} // namespace

QString DisplayProblem(const QProcessEnvironment &environment)
{
    // Only the part before ':' names the platform, so "xcb:option" counts as xcb and "wayland-egl"
    // counts as wayland. Any other platform, such as offscreen, is never reported as a problem.
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(':'), 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (platform.isEmpty() && !x11 && !wayland)
        return QStringLiteral("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    if (platform == QLatin1String("xcb") && !x11)
        return QStringLiteral("no display to show the window on (DISPLAY is not set)");
    if (platform.startsWith(QLatin1String("wayland")) && !wayland)
        return QStringLiteral("no display to show the window on (WAYLAND_DISPLAY is not set)");
    return QString();
}

int RunFromCommandLine(int argc, char *argv[])
{
    // a file-size limit must fail a write, not end the program: the recording says so
    std::signal(SIGXFSZ, SIG_IGN);
    // Only one application object may exist at a time, so the parsing one is destroyed at the
    // closing brace before the real one is built.
    TLaunch launch;
    {
        QCoreApplication parsing(argc, argv);   // the parser names the program from it
        identify();
        launch = ParseCommandLine(QCoreApplication::arguments());
    }
    if (launch.Exit) {
        print(stdout, launch.Output);
        print(stderr, launch.Error);
        return launch.ExitCode;
    }
    // Report mode forces the offscreen platform, so it works even when DisplayProblem would refuse
    // a window.
    if (!launch.Report.isEmpty()) {
        // no display needed: the report is drawn offscreen
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        identify();
        QString written, why;
        if (!WriteReportOf(launch.Report, launch.ReportOut, &written, &why)) {
            print(stderr, prefixed(why));
            return kExitFailure;
        }
        print(stderr, prefixed(QStringLiteral("report written to %1").arg(written)));
        return kExitOk;
    }
    // The display is checked before QApplication is built, because QApplication would otherwise
    // fail inside Qt without a reason given.
    if (!launch.Headless) {
        const QString problem = DisplayProblem(QProcessEnvironment::systemEnvironment());
        if (!problem.isEmpty()) {
            print(stderr, prefixed(problem + QStringLiteral("; to record without a window, run: %1 --headless")
                                                 .arg(QLatin1String(kProgramName))));
            return kExitFailure;
        }
    }

    // headless needs no display: no widgets, so no window system either
    const std::unique_ptr<QCoreApplication> app = launch.Headless
                                                      ? std::make_unique<QCoreApplication>(argc, argv)
                                                      : std::make_unique<QApplication>(argc, argv);
    identify();
    QString error;
    if (!enterFolder(launch, error)) {
        print(stderr, prefixed(error));
        return kExitFailure;
    }
    // The program file is looked up only after enterFolder, so relative names resolve inside the
    // program's folder.
    launch.Program = FindProgramFile(launch);
    if (launch.Headless)
        return RunHeadless(launch);
    if (!launch.Watch.isEmpty()) {
        int status = kExitOk;
        QString why;
        // The lambda writes status and why by reference. RunGuarded's own 0 is discarded here, so
        // an escaped error still exits with kExitOk.
        RunGuarded([&] { status = RunWatcher(launch, &why); });
        if (!why.isEmpty())
            print(stderr, prefixed(why));
        return status;
    }
    // RunGuarded always returns 0, so closing the main window ends the process with status 0.
    return RunGuarded([&launch] { RunProgram(launch); });
}
