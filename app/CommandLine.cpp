// The program's command line.
#include "app/CommandLine.h"

#include "mqtt/BrokerAddress.h"
#include "programs/BenchProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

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
    const QCommandLineOption publish(QStringLiteral("publish"),
                                     QStringLiteral("Publish the run to an MQTT broker as bench BENCH "
                                                    "(mqtts:// for TLS); the password and CA file come from publish.ini."),
                                     QStringLiteral("mqtt://[USER@]HOST[:PORT]/BENCH"));
    parser.addOptions({folder, userFolder, record, recordTo, headless, program, publish});

    if (!parser.parse(arguments))
        return usageError(parser, parser.errorText());
    TLaunch launch;
    if (parser.isSet(help) || parser.isSet(version)) {
        launch.Exit = true;
        launch.Output = parser.isSet(help) ? parser.helpText()
                                           : QCoreApplication::applicationName() + QLatin1Char(' ')
                                                 + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return launch;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(parser, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    for (const QCommandLineOption *once : {&folder, &recordTo, &program, &publish}) {
        if (parser.values(*once).size() > 1)
            return usageError(parser, QStringLiteral("--%1 given more than once").arg(once->names().first()));
    }
    if (parser.isSet(folder) && parser.isSet(userFolder))
        return usageError(parser, QStringLiteral("--folder and --user-folder exclude each other"));
    if (parser.isSet(folder)) {
        const QFileInfo dir(parser.value(folder));
        if (!dir.isDir())
            return usageError(parser, QStringLiteral("--folder %1: no such folder").arg(parser.value(folder)));
        launch.Folder = dir.absoluteFilePath();
    }
    for (const QCommandLineOption *file : {&recordTo, &program}) {
        if (parser.isSet(*file) && parser.value(*file).isEmpty())
            return usageError(parser, QStringLiteral("--%1 needs a file name").arg(file->names().first()));
    }
    launch.UserFolder = parser.isSet(userFolder);
    launch.Headless = parser.isSet(headless);
    launch.RecordTo = parser.isSet(recordTo) ? QFileInfo(parser.value(recordTo)).absoluteFilePath() : QString();
    launch.Record = parser.isSet(record) || parser.isSet(recordTo) || launch.Headless;
    launch.Program = parser.isSet(program) ? QFileInfo(parser.value(program)).absoluteFilePath() : QString();
    launch.ProgramAsGiven = parser.value(program);
    if (parser.isSet(publish)) {
        const TAddressParse address = ParseBrokerAddress(parser.value(publish));
        if (!address.Ok)
            return usageError(parser, QStringLiteral("--publish %1: %2").arg(parser.value(publish), address.Error));
        launch.Publish = parser.value(publish);
    }
    return launch;
}

QString FindProgramFile(const TLaunch &launch)
{
    if (launch.Program.isEmpty() || QFileInfo::exists(launch.Program))
        return launch.Program;
    const QFileInfo inPrograms(QDir(QLatin1String(kProgramsFolder)), launch.ProgramAsGiven);
    return inPrograms.isFile() ? inPrograms.absoluteFilePath() : launch.Program;
}
