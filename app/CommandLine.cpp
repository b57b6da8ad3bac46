// The program's command line.
#include "app/CommandLine.h"

#include "mqtt/BrokerAddress.h"
#include "programs/BenchProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Every usage error ends the process with status 2 and prints the program's name, the message and
// then the full help text to standard error.
TLaunch usageError(const QCommandLineParser &parser, const QString &message)
{
    TLaunch launch;
    launch.Exit = true;
    launch.ExitCode = kExitUsage;
    launch.Error = QCoreApplication::applicationName() + QStringLiteral(": ") + message + QLatin1Char('\n')
                   + parser.helpText();
    return launch;
}

} // namespace

TLaunch ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight short ones
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Records a model-engine test bench from its serial line: voltage, current, rpm and\n"
                       "temperature, on meters and a strip chart, into CSV files."));
    // Qt's own --help-all would list options of Qt's that this program does not take
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help."));
    parser.addOption(help);
    // addVersionOption takes -v and --version; both it and help are only read back from the parser
    // below, so parsing never prints or exits by itself.
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The program's folder, where Cfg, recordings/ and COM<n> links live "
                                                   "(default: the working directory)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption userFolder(QStringLiteral("user-folder"),
                                        QStringLiteral("Use the user's data folder for this program as its folder "
                                                       "(created if missing)."));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Start recording at once, into recordings/ under the default name."));
    const QCommandLineOption recordTo(QStringLiteral("record-to"), QStringLiteral("Start recording at once, into FILE."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("No window: open the port as Cfg says, decode and record until "
                                                     "SIGINT or SIGTERM (implies --record)."));
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("Run the bench program FILE once the window is up; with --headless, "
                                                    "run it and exit when it ends."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Show FILE (a recording, saved chart data or a steps file) in a review "
                                                 "window; several are compared in one."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("No window: write the report of the recording FILE as PDF and exit."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("The report's PDF file, never written over (default: beside FILE, "
                                                "its name with .pdf)."),
                                 QStringLiteral("PDF"));
    const QCommandLineOption publish(QStringLiteral("publish"),
                                     QStringLiteral("Publish the run to an MQTT broker as bench BENCH "
                                                    "(mqtts:// for TLS); the password and CA file come from publish.ini."),
                                     QStringLiteral("mqtt://[USER@]HOST[:PORT]/BENCH"));
    const QCommandLineOption watch(QStringLiteral("watch"),
                                   QStringLiteral("Only watch bench BENCH through the broker, read-only: no main window, "
                                                  "no port opened, nothing sent; the password and CA file come from "
                                                  "publish.ini."),
                                   QStringLiteral("mqtt://HOST[:PORT]/BENCH"));
    parser.addOptions({folder, userFolder, record, recordTo, headless, program, open, report, out, publish, watch});

    // parse, unlike process, returns false on an unknown option or a missing value instead of
    // exiting, so the failure becomes a usage error with status 2.
    if (!parser.parse(arguments))
        return usageError(parser, parser.errorText());
    TLaunch launch;
    // Help and version are answered before any other check, so --help still prints help when other
    // options conflict; help wins when both are given.
    if (parser.isSet(help) || parser.isSet(version)) {
        launch.Exit = true;
        // Exit with status 0 and text for standard output: the whole help, or the name and version
        // from QCoreApplication followed by a newline.
        launch.Output = parser.isSet(help) ? parser.helpText()
                                           : QCoreApplication::applicationName() + QLatin1Char(' ')
                                                 + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return launch;
    }
    // The program takes no positional arguments; only the first stray one is named.
    if (!parser.positionalArguments().isEmpty())
        return usageError(parser, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    // Options that carry a value may appear once; --open may repeat, each adding a file, and
    // repeated flags such as --record are harmless.
    for (const QCommandLineOption *once : {&folder, &recordTo, &program, &report, &out, &publish, &watch}) {
        if (parser.values(*once).size() > 1)
            return usageError(parser, QStringLiteral("--%1 given more than once").arg(once->names().first()));
    }
    if (parser.isSet(folder) && parser.isSet(userFolder))
        return usageError(parser, QStringLiteral("--folder and --user-folder exclude each other"));
    // The folder must exist as a directory at parse time; its absolute path is resolved against
    // the present working directory.
    if (parser.isSet(folder)) {
        const QFileInfo dir(parser.value(folder));
        if (!dir.isDir())
            return usageError(parser, QStringLiteral("--folder %1: no such folder").arg(parser.value(folder)));
        launch.Folder = dir.absoluteFilePath();
    }
    // --out only makes sense with --report; this check runs before the exclusion checks, so --out
    // alone reports this message.
    if (parser.isSet(out) && !parser.isSet(report))
        return usageError(parser, QStringLiteral("--out goes with --report"));
    // The suffix check ignores case, so report.PDF is accepted and report.txt is not.
    if (parser.isSet(out) && !parser.value(out).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return usageError(parser, QStringLiteral("--out %1: a report is a .pdf file").arg(parser.value(out)));
    // A report run opens no window, so it takes none of the options that record, run a program or
    // show files.
    for (const QCommandLineOption *other : {&headless, &record, &recordTo, &program, &open}) {
        if (parser.isSet(report) && parser.isSet(*other))
            return usageError(parser, QStringLiteral("--report and --%1 exclude each other").arg(other->names().first()));
    }
    // a watcher alone: nothing of the bench at this desk is opened, recorded or run with it
    for (const QCommandLineOption *other : {&headless, &record, &recordTo, &program, &open, &report, &publish}) {
        // Each conflict is reported for the first other option found in the list order, e.g.
        // --watch with --record and --publish names --record.
        if (parser.isSet(watch) && parser.isSet(*other))
            return usageError(parser, QStringLiteral("--watch and --%1 exclude each other").arg(other->names().first()));
    }
    if (parser.isSet(headless) && parser.isSet(open))
        return usageError(parser, QStringLiteral("--headless and --open exclude each other"));
    // An option given an empty value, as in --record-to=, is refused rather than taken as no file.
    for (const QCommandLineOption *file : {&recordTo, &program, &report, &out}) {
        if (parser.isSet(*file) && parser.value(*file).isEmpty())
            return usageError(parser, QStringLiteral("--%1 needs a file name").arg(file->names().first()));
    }
    // From here on all checks have passed, so the fields are filled without further errors except
    // for the broker addresses.
    launch.UserFolder = parser.isSet(userFolder);
    launch.Headless = parser.isSet(headless);
    launch.RecordTo = parser.isSet(recordTo) ? QFileInfo(parser.value(recordTo)).absoluteFilePath() : QString();
    // --record-to and --headless both imply recording.
    launch.Record = parser.isSet(record) || parser.isSet(recordTo) || launch.Headless;
    launch.Program = parser.isSet(program) ? QFileInfo(parser.value(program)).absoluteFilePath() : QString();
    // Kept unresolved: FindProgramFile looks this name up under programs/ after the folder has
    // become the working directory; empty when --program is not given.
    launch.ProgramAsGiven = parser.value(program);
    // Every --open value is kept, in order, each made absolute.
    for (const QString &file : parser.values(open))
        launch.Open << QFileInfo(file).absoluteFilePath();
    launch.Report = parser.isSet(report) ? QFileInfo(parser.value(report)).absoluteFilePath() : QString();
    launch.ReportOut = parser.isSet(out) ? QFileInfo(parser.value(out)).absoluteFilePath() : QString();
    // The address is only checked here; the launch keeps the text as given, and a failure names
    // the bad value and the reason from ParseBrokerAddress.
    if (parser.isSet(publish)) {
        const TAddressParse address = ParseBrokerAddress(parser.value(publish));
        if (!address.Ok)
            return usageError(parser, QStringLiteral("--publish %1: %2").arg(parser.value(publish), address.Error));
        launch.Publish = parser.value(publish);
    }
    if (parser.isSet(watch)) {
        const TAddressParse address = ParseBrokerAddress(parser.value(watch));
        if (!address.Ok)
            return usageError(parser, QStringLiteral("--watch %1: %2").arg(parser.value(watch), address.Error));
        launch.Watch = parser.value(watch);
    }
    return launch;
}

QString FindProgramFile(const TLaunch &launch)
{
    // No program asked for, or the file exists at the path made absolute at parse time: that path
    // is returned unchanged.
    if (launch.Program.isEmpty() || QFileInfo::exists(launch.Program))
        return launch.Program;
    // The name as given, not its absolute form, is joined to kProgramsFolder relative to the
    // working directory; isFile keeps a folder of that name from matching.
    const QFileInfo inPrograms(QDir(QLatin1String(kProgramsFolder)), launch.ProgramAsGiven);
    return inPrograms.isFile() ? inPrograms.absoluteFilePath() : launch.Program;
}
