// The program's command line: what a start asks for, read with Qt's parser. Without options the
// program starts its window in the working directory, as it always has. Parsing decides nothing
// about the process itself: main() acts on the result.
#pragma once

#include <QString>
#include <QStringList>

// Exit statuses of the program, a contract for users' scripts.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // no display, a port that cannot be opened headless
constexpr int kExitUsage = 2;        // an unknown option or a bad value
constexpr int kExitLimitTrip = 3;    // a headless bench program ended by a safety limit

struct TLaunch
{
    bool Exit = false;       // print Output / Error and end with ExitCode
    int ExitCode = kExitOk;
    QString Output;          // for standard output (help, version)
    QString Error;           // for standard error

    QString Folder;          // the program's folder (absolute); empty: the working directory
    bool UserFolder = false; // the user's data folder for this program
    bool Record = false;     // start recording at once
    QString RecordTo;        // into this file (absolute) instead of the default name
    bool Headless = false;   // no window: record until SIGINT/SIGTERM
    QString Program;         // a bench program to run (absolute)
    QString ProgramAsGiven;  // as the command line gave it, to look for in the folder's programs/
    QStringList Open;        // files to show in a review once the window is up (absolute)
    QString Report;          // no window: the recording to write the report of (absolute)
    QString ReportOut;       // that report's file (absolute); empty: beside the recording
    QString Publish;         // mqtt://[USER@]HOST[:PORT]/BENCH to publish the run to; "" as publish.ini says
    QString Watch;           // mqtt://HOST[:PORT]/BENCH: a watcher of that bench alone, no main window
};

// The bench program a launch names, once the program's folder is the working directory: the
// file as given, or when there is none such, the file of that name in programs/ (absolute).
// The one as given when neither is there, so that the error names it.
QString FindProgramFile(const TLaunch &launch);

// arguments as QCoreApplication::arguments() gives them, the program's name first. A
// QCoreApplication must exist (the parser's help text names the program from it). Relative
// paths are made absolute against the present working directory.
TLaunch ParseCommandLine(const QStringList &arguments);
