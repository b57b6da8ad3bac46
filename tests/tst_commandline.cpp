// The command line as a contract: what each option asks for, the errors and their exit status,
// and when a window cannot be shown at all.
#include "app/CommandLine.h"
#include "mqtt/BrokerAddress.h"
#include "app/Entry.h"
#include "Fixtures.h"

#include <QDir>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void reviewFiles();
    void watch();
    void helpAndVersion();
    void displayProblem_data();
    void displayProblem();
};

void TestCommandLine::initTestCase()
{
    // The application name is the prefix of every error line, and the name and version together
    // make the --version output.
    QCoreApplication::setApplicationName(QStringLiteral("rotavolt-recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
}

// Paths in the table are relative to a working folder with "bench/" in it; "@/" stands for it.
void TestCommandLine::accepted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("userFolder");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("recordTo");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("program");
    using L = QStringList;
    // Each row gives the options after the program name and the fields ParseCommandLine must set;
    // "" means the field stays empty.
    QTest::newRow("nothing: the window, as always") << L{} << "" << false << false << "" << false << "";
    QTest::newRow("folder") << L{"--folder", "bench"} << "@/bench" << false << false << "" << false << "";
    QTest::newRow("folder=") << L{"--folder=bench"} << "@/bench" << false << false << "" << false << "";
    QTest::newRow("user folder") << L{"--user-folder"} << "" << true << false << "" << false << "";
    QTest::newRow("record") << L{"--record"} << "" << false << true << "" << false << "";
    // A relative --record-to file is made absolute against the working folder, while an absolute
    // path such as /tmp/x.csv below is kept as it is.
    QTest::newRow("record to a file") << L{"--record-to", "run.csv"} << "" << false << true << "@/run.csv" << false << "";
    // --headless implies recording even without --record.
    QTest::newRow("headless records") << L{"--headless"} << "" << false << true << "" << true << "";
    QTest::newRow("headless into a file, in a folder")
        << L{"--headless", "--folder", "bench", "--record-to", "/tmp/x.csv"} << "@/bench" << false << true << "/tmp/x.csv"
        << true << "";
    QTest::newRow("program") << L{"--program", "p/steps.txt"} << "" << false << false << "" << false << "@/p/steps.txt";
}

void TestCommandLine::accepted()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(bool, userFolder);
    QFETCH(bool, record);
    QFETCH(QString, recordTo);
    QFETCH(bool, headless);
    QFETCH(QString, program);
    // "bench" is made relative to the current directory, which is also what "@" resolves to below.
    WorkingFolder working;
    QVERIFY(working.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("bench")));
    const QString here = QDir::currentPath();
    // For example, "@/bench" becomes the current path plus "/bench", and an empty string stays
    // empty.
    const auto resolved = [&here](QString path) { return path.replace(QLatin1String("@"), here); };

    // The program name goes in front, as the first argument of a real start.
    const TLaunch launch = ParseCommandLine(QStringList{"rotavolt-recorder"} + args);
    // On failure the parser's own error is printed, so a broken row shows why it was refused.
    QVERIFY2(!launch.Exit, qPrintable(launch.Error));
    QCOMPARE(launch.Folder, resolved(folder));
    QCOMPARE(launch.UserFolder, userFolder);
    QCOMPARE(launch.Record, record);
    QCOMPARE(launch.RecordTo, resolved(recordTo));
    QCOMPARE(launch.Headless, headless);
    QCOMPARE(launch.Program, resolved(program));
}

// Each error is one line on stderr naming the program, then the usage; exit status 2.
void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    using L = QStringList;
    QTest::newRow("unknown option") << L{"--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("value missing") << L{"--folder"} << "Missing value after '--folder'.";
    // A folder must exist; "Cfg", made as a plain file in refused(), is refused with the same
    // words.
    QTest::newRow("no such folder") << L{"--folder", "nowhere"} << "--folder nowhere: no such folder";
    QTest::newRow("folder is a file") << L{"--folder", "Cfg"} << "--folder Cfg: no such folder";
    // These rows are pairs of options that cannot be used together, or options given twice; each
    // names both options, or the repeated one.
    QTest::newRow("two folders") << L{"--folder", "bench", "--user-folder"} << "--folder and --user-folder exclude each other";
    QTest::newRow("folder twice") << L{"--folder", "bench", "--folder", "bench"} << "--folder given more than once";
    QTest::newRow("empty file name") << L{"--record-to", ""} << "--record-to needs a file name";
    QTest::newRow("a stray argument") << L{"Cfg"} << "unexpected argument \"Cfg\"";
    // Platform options are refused like any unknown option, so the display is chosen only through
    // the environment.
    QTest::newRow("Qt's own options are not taken") << L{"-platform", "offscreen"} << "Unknown option 'platform'.";
    QTest::newRow("--out without --report") << L{"--out", "r.pdf"} << "--out goes with --report";
    // A report file is judged by its .pdf ending; reviewFiles shows that "r.PDF" passes, so case
    // does not matter.
    QTest::newRow("a report that is no PDF") << L{"--report", "Cfg", "--out", "r.txt"} << "--out r.txt: a report is a .pdf file";
    QTest::newRow("a report and a window") << L{"--report", "Cfg", "--open", "Cfg"} << "--report and --open exclude each other";
    QTest::newRow("a report and recording") << L{"--report", "Cfg", "--record"} << "--report and --record exclude each other";
    QTest::newRow("two reports") << L{"--report", "Cfg", "--report", "Cfg"} << "--report given more than once";
    QTest::newRow("a review without a window") << L{"--headless", "--open", "Cfg"} << "--headless and --open exclude each other";
    QTest::newRow("a report of no file") << L{"--report", ""} << "--report needs a file name";
    QTest::newRow("a watcher and headless") << L{"--watch", "mqtt://b/x", "--headless"} << "--watch and --headless exclude each other";
    QTest::newRow("a watcher that publishes") << L{"--watch", "mqtt://b/x", "--publish", "mqtt://b/y"}
                                             << "--watch and --publish exclude each other";
    QTest::newRow("a watcher that runs a program") << L{"--program", "p.txt", "--watch", "mqtt://b/x"}
                                                  << "--watch and --program exclude each other";
    QTest::newRow("a watcher that records") << L{"--watch", "mqtt://b/x", "--record"} << "--watch and --record exclude each other";
    QTest::newRow("two watchers") << L{"--watch", "mqtt://b/x", "--watch", "mqtt://b/y"} << "--watch given more than once";
    // These messages are built from ParseBrokerAddress's own error, so the rows follow the address
    // parser's wording.
    QTest::newRow("a watcher of no bench") << L{"--watch", "mqtt://b"}
                                          << "--watch mqtt://b: " + ParseBrokerAddress(u"mqtt://b").Error;
    QTest::newRow("a watcher with a password") << L{"--watch", "mqtt://u:pw@b/x"}
                                              << "--watch mqtt://u:pw@b/x: " + ParseBrokerAddress(u"mqtt://u:pw@b/x").Error;
}

void TestCommandLine::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    WorkingFolder working;
    QVERIFY(working.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("bench")));
    // An empty file called Cfg exists for the rows that name it, both as a file to report on and
    // as a folder that is not one.
    QFile cfg(QStringLiteral("Cfg"));
    QVERIFY(cfg.open(QIODevice::WriteOnly));
    cfg.close();

    const TLaunch launch = ParseCommandLine(QStringList{"rotavolt-recorder"} + args);
    QVERIFY(launch.Exit);
    // Every refusal exits with status 2 and writes nothing to standard output.
    QCOMPARE(launch.ExitCode, 2);
    QVERIFY(launch.Output.isEmpty());
    // The first line is the program name and the message; the second must start the usage text.
    const QStringList lines = launch.Error.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("rotavolt-recorder: ") + message);
    QVERIFY(lines.at(1).startsWith(QLatin1String("Usage: ")));
}

// Files for reviews, made absolute; several --open open together; a report's file beside.
void TestCommandLine::reviewFiles()
{
    WorkingFolder working;
    QVERIFY(working.isValid());
    const QString here = QDir::currentPath();
    // Each --open adds one file: "a.csv" is made absolute against the working folder, and
    // "/data/b.csv" is kept unchanged.
    const TLaunch open = ParseCommandLine({"rotavolt-recorder", "--open", "a.csv", "--open", "/data/b.csv"});
    QVERIFY2(!open.Exit, qPrintable(open.Error));
    QCOMPARE(open.Open, (QStringList{here + QStringLiteral("/a.csv"), QStringLiteral("/data/b.csv")}));
    QVERIFY(open.Report.isEmpty());
    QVERIFY(!open.Record);
    const TLaunch report = ParseCommandLine({"rotavolt-recorder", "--report", "run.csv", "--out", "r.PDF"});
    QVERIFY2(!report.Exit, qPrintable(report.Error));
    QCOMPARE(report.Report, here + QStringLiteral("/run.csv"));
    // --out is made absolute the same way.
    QCOMPARE(report.ReportOut, here + QStringLiteral("/r.PDF"));
    QVERIFY(report.Open.isEmpty());
    QVERIFY(!report.Headless);
    const TLaunch beside = ParseCommandLine({"rotavolt-recorder", "--report", "run.csv"});
    // Without --out, ReportOut stays empty.
    QVERIFY(beside.ReportOut.isEmpty());
}

// A watcher alone: its address, and nothing of the bench at this desk.
void TestCommandLine::watch()
{
    // The temporary directory exists on any machine, so --folder passes and can be combined with
    // --watch.
    const TLaunch launch = ParseCommandLine({"rotavolt-recorder", "--watch", "mqtts://ops@broker.lab:8884/bench-3",
                                             "--folder", QDir::tempPath()});
    QVERIFY2(!launch.Exit, qPrintable(launch.Error));
    QCOMPARE(launch.Watch, QStringLiteral("mqtts://ops@broker.lab:8884/bench-3"));
    // A watcher sets none of the fields for recording, headless running, a program or publishing.
    QVERIFY(!launch.Record && !launch.Headless && launch.Program.isEmpty() && launch.Publish.isEmpty());
    const TLaunch window = ParseCommandLine({"rotavolt-recorder"});
    QVERIFY(window.Watch.isEmpty());
}

void TestCommandLine::helpAndVersion()
{
    const TLaunch help = ParseCommandLine({"rotavolt-recorder", "--help"});
    QVERIFY(help.Exit);
    QCOMPARE(help.ExitCode, 0);
    // The usage line is "Usage: ", then the name the program was started with, then " [options]".
    QVERIFY(help.Output.startsWith(QLatin1String("Usage: ")));   // then the program as it was started
    QVERIFY(help.Output.section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1String(" [options]")));
    // Each of these option strings, with its value placeholder, must appear in the help text.
    for (const char *option : {"--folder <DIR>", "--user-folder", "--record", "--record-to <FILE>", "--headless",
                               "--program <FILE>", "--publish <mqtt://[USER@]HOST[:PORT]/BENCH>",
                               "--watch <mqtt://HOST[:PORT]/BENCH>", "--version"})
        QVERIFY2(help.Output.contains(QLatin1String(option)), option);
    // The help must not offer --help-all, and asking for help writes nothing to standard error.
    QVERIFY(!help.Output.contains(QLatin1String("--help-all")));
    QVERIFY(help.Error.isEmpty());

    const TLaunch version = ParseCommandLine({"rotavolt-recorder", "--version"});
    QVERIFY(version.Exit);
    QCOMPARE(version.ExitCode, 0);
    // The version output is the application name and version set in initTestCase, followed by a
    // newline.
    QCOMPARE(version.Output, QStringLiteral("rotavolt-recorder 9.8.7\n"));
}

void TestCommandLine::displayProblem_data()
{
    // Each entry is split at its first '=' only, so "QT_QPA_PLATFORM=xcb:foo" keeps "xcb:foo" as
    // its value and "DISPLAY=" gives an empty one.
    QTest::addColumn<QStringList>("environment");   // NAME=value
    QTest::addColumn<bool>("problem");
    using L = QStringList;
    QTest::newRow("X display") << L{"DISPLAY=:0"} << false;
    QTest::newRow("Wayland") << L{"WAYLAND_DISPLAY=wayland-0"} << false;
    QTest::newRow("nothing at all") << L{} << true;
    // A platform named in QT_QPA_PLATFORM must find its own display: xcb needs DISPLAY, wayland
    // needs WAYLAND_DISPLAY, and the other one being present does not help.
    QTest::newRow("xcb asked, no DISPLAY") << L{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << true;
    QTest::newRow("wayland asked, no socket") << L{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"} << true;
    QTest::newRow("offscreen needs none") << L{"QT_QPA_PLATFORM=offscreen"} << false;
    // The part before ':' names the platform, so "xcb:foo" is judged as xcb and is satisfied by
    // DISPLAY.
    QTest::newRow("platform with arguments") << L{"QT_QPA_PLATFORM=xcb:foo", "DISPLAY=:1"} << false;
    QTest::newRow("empty DISPLAY is none") << L{"DISPLAY="} << true;
}

void TestCommandLine::displayProblem()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, problem);
    // The environment starts empty, so variables of the machine running the tests cannot change
    // the outcome.
    QProcessEnvironment env;
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const QString text = DisplayProblem(env);
    // An empty text means no problem, and any problem starts with the same sentence.
    QCOMPARE(!text.isEmpty(), problem);
    if (problem)
        QVERIFY(text.startsWith(QLatin1String("no display to show the window on")));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
