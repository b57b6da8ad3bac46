// The run report: made without a display by the recorder's command line from a real program run
// (the headless recorder streaming from the bench device until a safety limit trips), its pages
// and text read back with pdftotext; never written over a file; its exit statuses; and from a
// review window, which gets its view back afterwards.
#include "Fixtures.h"
#include "RecordingScript.h"
#include "RunTool.h"

#include "chart/iPlot.h"
#include "windows/ReviewRunView.h"
#include "windows/ReviewWindow.h"
#include "windows/RunReport.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>

namespace {

// One minute bounds every wait on a recorder process and on the review window's load; a recorder
// still running after it counts as failed.
constexpr int kReportMs = 60000;

// Copies the test's own environment without the display variables and the platform override. A
// recorder started with it cannot reach a display server, so a report it writes proves it needs
// none.
QProcessEnvironment noDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    return env;
}

// The recorder as a user's script runs it, without a display.
int recorder(const QStringList &args, QByteArray *err = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(noDisplay());
    // QStringLiteral needs a string literal, so RECORDER must expand to one.
    process.start(QStringLiteral(RECORDER), args);
    // On a timeout the child is killed and reaped before returning, so no recorder outlives the
    // test. The -1 cannot be confused with a real status, because exit codes are never negative.
    if (!process.waitForFinished(kReportMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // Standard error is read only after the process has ended, so all of it is already buffered;
    // callers may reuse one buffer because it is overwritten on each call.
    if (err)
        *err = process.readAllStandardError();
    // A crash also gives -1, so it never matches any status the tests expect (0, 1, 2 or 3).
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// With page 0 the whole document is converted; a page above 0 limits -f and -l to that page. "-"
// sends the text to standard output. simplified() collapses the column spacing of -layout to
// single spaces, so "Outcome stopped: safety limit" matches however the page is laid out. If the
// tool fails, the text is empty and every later contains() check fails.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QByteArray out;
    if (RunTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"), &out) != 0)
        return QString();
    return QString::fromUtf8(out).simplified();
}

// Reads the "Pages:" line of pdfinfo. mid(6) skips exactly "Pages:", so "Pages:     4" gives 4. A
// failed tool or a missing line gives 0, which fails every ">= 3" check.
int pdfPages(const QString &pdf)
{
    QByteArray out;
    RunTool(QStringLiteral("pdfinfo"), {pdf}, &out);
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return 0;
}

} // namespace

// QtTest runs the slots in declaration order, and the report tests depend on it. neverWrittenOver
// expects the plain .pdf name already taken by reportWithoutADisplay.
class TestRunReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportWithoutADisplay();
    void neverWrittenOver();
    void statuses_data();
    void statuses();
    void cutShortSaysSo();
    void staysOnThePage();
    void windowGetsItsViewBack();

private:
    // Holds the configuration, limits file, program and recording shared by all slots;
    // QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // Set once by initTestCase, and never changed afterwards: every derived name is made with
    // replace() on a copy.
    QString m_recording;
};

// A program through four set-points under a limit of 50 degrees: the engine heats up within a
// second at set-point 80 and the limit trips.
void TestRunReport::initTestCase()
{
    // Fails the whole case at once when pdftotext is absent, instead of letting every text check
    // fail with an empty string.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing: scripts/deps installs poppler-utils");
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.path();
    TConfigData record = BenchConfig();
    record.SetPolling(0);
    QVERIFY(record.Save(QFile::encodeName(folder + QStringLiteral("/Cfg")).constData()));
    WriteTestFile(folder + QStringLiteral("/limits.ini"), "[C]\nmax=50\n");
    QVERIFY(QDir(folder).mkdir(QStringLiteral("programs")));
    // The first line is wider than a page; staysOnThePage looks for its last words on page 1. The
    // settle line takes no step number: page 1 expects "step 1: hold 20 3" and "step 4: hold 80
    // 20".
    WriteTestFile(folder + QStringLiteral("/programs/steps.txt"),
                  "# a comment line longer than the page is wide, as users write them: it is wrapped, never cut "
                  "at the page's edge, and its last word is WHOLE\n"
                  "settle 1\nhold 20 3\nhold 40 3\nhold 60 3\nhold 80 20\n");

    QProcess device;
    device.setWorkingDirectory(folder);
    device.start(QStringLiteral(BENCH_DEVICE), {"--link", "COM1", "--heat-lag", "1", "--wait", "1"});
    QVERIFY(device.waitForStarted());
    // QTRY_VERIFY polls for up to five seconds, so the recorder is not started until the device's
    // link file exists in the folder.
    QTRY_VERIFY(QFileInfo::exists(folder + QStringLiteral("/COM1")));
    QProcess run;
    run.setProcessEnvironment(noDisplay());
    run.start(QStringLiteral(RECORDER), {"--headless", "--folder", folder, "--program", "steps.txt"});
    QVERIFY(run.waitForFinished(kReportMs));
    // The device is stopped only after the recorder has finished; waitForFinished reaps it before
    // the checks run.
    device.terminate();
    device.waitForFinished();
    QCOMPARE(run.exitCode(), 3);   // the trip
    // The pattern must end in a digit before ".csv", so the "-steps.csv" file beside the recording
    // does not match and exactly one recording is found.
    const QStringList files = QDir(folder + QStringLiteral("/recordings")).entryList({"rotavolt-*[0-9].csv"});
    QCOMPARE(files.size(), 1);
    m_recording = folder + QStringLiteral("/recordings/") + files.first();
    QVERIFY(QFileInfo::exists(QString(m_recording).replace(QLatin1String(".csv"), QLatin1String("-steps.csv"))));
}

void TestRunReport::reportWithoutADisplay()
{
    QByteArray err;
    QCOMPARE(recorder({"--report", m_recording}, &err), 0);
    const QString pdf = QString(m_recording).replace(QLatin1String(".csv"), QLatin1String(".pdf"));
    QVERIFY2(err.contains(("report written to " + pdf).toUtf8()), err.constData());
    QVERIFY(ReadTestFile(pdf).startsWith("%PDF"));
    // At least three pages: the summary page, the lanes page, and the rest, which hold the steps
    // table and the curves.
    QVERIFY2(pdfPages(pdf) >= 3, qPrintable(QString::number(pdfPages(pdf))));

    const QString first = pdfText(pdf, 1);
    const QString name = QFileInfo(m_recording).fileName();
    for (const QString &expected :
         {QStringLiteral("Run report: %1").arg(name), QStringLiteral("File %1").arg(m_recording),
          QStringLiteral("Outcome stopped: safety limit"), QStringLiteral("Configuration COM1 19200 8N1 multi-field"),
          QStringLiteral("The whole run"), QStringLiteral("step 1: hold 20 3, set-point 20"),
          QStringLiteral("step 4: hold 80 20, set-point 80"), QStringLiteral("Safety limits tripped"),
          QStringLiteral("above max 50")}) {
        QVERIFY2(first.contains(expected), qPrintable(expected + QStringLiteral(" | ") + first));
    }
    // Times are printed with their UTC offset. The duration has one decimal, and the RPM row holds
    // one whole number and three one-decimal figures.
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("Start 20\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d"))));
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("Duration \\d+\\.\\d s"))));
    QVERIFY(first.contains(QRegularExpression(QStringLiteral("RPM \\d+ \\d+\\.\\d \\d+\\.\\d \\d+\\.\\d"))));
    // Page 2 starts with the lanes heading, and the chart below it is what staysOnThePage
    // rasterizes.
    QVERIFY(pdfText(pdf, 2).startsWith(QStringLiteral("The run in lanes")));
    const QString rest = pdfText(pdf);
    for (const QString &expected : {QStringLiteral("Steps"), QStringLiteral("hold 20 3"), QStringLiteral("hold 60 3"),
                                    QStringLiteral("done"), QStringLiteral("limit"), QStringLiteral("Curves")}) {
        QVERIFY2(rest.contains(expected), qPrintable(expected));
    }
}

// Without --out the next free name beside the recording; an --out that exists stays as it is.
void TestRunReport::neverWrittenOver()
{
    const QString first = QString(m_recording).replace(QLatin1String(".csv"), QLatin1String(".pdf"));
    const QString second = QString(m_recording).replace(QLatin1String(".csv"), QLatin1String("-2.pdf"));
    // The plain name already holds the report from reportWithoutADisplay. Overwriting it with
    // "mine" makes any later overwrite visible by its contents, and the recorder must then choose
    // the "-2" name.
    WriteTestFile(first, "mine");
    QByteArray err;
    QCOMPARE(recorder({"--report", m_recording}, &err), 0);
    QVERIFY2(err.contains(("report written to " + second).toUtf8()), err.constData());
    QCOMPARE(ReadTestFile(first), QByteArray("mine"));
    // An explicit --out naming an existing file is refused with status 1, not renamed.
    QCOMPARE(recorder({"--report", m_recording, "--out", first}, &err), 1);
    QVERIFY2(err.contains("exists and is not replaced"), err.constData());
    QCOMPARE(ReadTestFile(first), QByteArray("mine"));
    // A name under the test folder that does not exist yet is written normally.
    const QString named = m_dir.filePath(QStringLiteral("named.pdf"));
    QCOMPARE(recorder({"--report", m_recording, "--out", named}, &err), 0);
    QVERIFY(pdfPages(named) >= 3);
}

void TestRunReport::statuses_data()
{
    // Status 1 marks a file that cannot be reported; status 2 marks arguments used wrongly, even
    // when the file named is real (notes.csv).
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no such file") << QStringList{"--report", "missing.csv"} << 1 << "missing.csv: No such file or directory";
    QTest::newRow("not a recording") << QStringList{"--report", "notes.csv"} << 1 << "neither a recording nor saved chart data";
    QTest::newRow("--out alone") << QStringList{"--out", "x.pdf"} << 2 << "--out goes with --report";
    QTest::newRow("--out not a PDF") << QStringList{"--report", "notes.csv", "--out", "x.txt"} << 2
                                     << "--out x.txt: a report is a .pdf file";
    QTest::newRow("with --headless") << QStringList{"--report", "notes.csv", "--headless"} << 2
                                     << "--report and --headless exclude each other";
    QTest::newRow("twice") << QStringList{"--report", "a.csv", "--report", "b.csv"} << 2 << "--report given more than once";
}

void TestRunReport::statuses()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    WorkingFolder folder;
    WriteTestFile(QStringLiteral("notes.csv"), "a,b\n1,2\n");
    QByteArray err;
    QCOMPARE(recorder(args, &err), status);
    QVERIFY2(err.contains(message.toUtf8()), err.constData());
    // Whatever the status, no report is left beside notes.csv.
    QVERIFY(!QFileInfo::exists(QStringLiteral("notes.pdf")));
}

// A recording cut by a kill says so in its report.
// Nothing of the report is cut by the page's edge: the chart keeps the shape it is drawn at, the
// program's long lines wrap, the steps table's headings stay whole.
void TestRunReport::staysOnThePage()
{
    const QString pdf = m_dir.filePath(QStringLiteral("page.pdf"));
    QCOMPARE(recorder({"--report", m_recording, "--out", pdf}), 0);
    // The wrapped comment keeps its final word on the first page.
    QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("its last word is WHOLE")));
    const QString steps = pdfText(pdf);
    for (const QString &heading : {QStringLiteral("settling s"), QStringLiteral("overshoot %"), QStringLiteral("ended")})
        QVERIFY2(steps.contains(heading), qPrintable(heading));

    const QString picture = m_dir.filePath(QStringLiteral("page-2"));
    // 50 dpi keeps the image small. -singlefile writes the name given plus ".png" with no
    // page-number suffix, which is why the QImage below adds only ".png".
    QCOMPARE(RunTool(QStringLiteral("pdftoppm"), {"-r", "50", "-png", "-singlefile", "-f", "2", "-l", "2", pdf, picture}), 0);
    const QImage page(picture + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // the chart is the dark blue area (the heading above it is black): its box, and the white left
    // right of it before the page's edge
    QRect chart;
    // Builds the bounding box of all dark-blue pixels. For example, (20, 30, 120) counts: blue is
    // over 60, blue exceeds red by 100, and qGray gives (220+480+600)/32 = 40. Black heading text
    // fails the blue test.
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qBlue(p) > 60 && qBlue(p) - qRed(p) > 40 && qGray(p) < 100)
                chart |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!chart.isEmpty());
    const double drawnRatio = 1000.0 / 640.0;   // the chart's layout size
    const double ratio = double(chart.width()) / chart.height();
    // 1000/640 = 1.5625, so any ratio from about 1.48 to 1.64 passes; a squeezed or stretched
    // chart falls outside.
    QVERIFY2(std::abs(ratio - drawnRatio) < 0.05 * drawnRatio, qPrintable(QString::number(ratio)));
    // 15 mm at 50 dpi is about 29.5 px; the 2 px slack covers rounding at this low resolution.
    // chart.right() is the last chart column and width - 1 the page's last column.
    const double marginPx = 15 / 25.4 * 50;   // 15 mm at 50 dpi
    QVERIFY2(page.width() - 1 - chart.right() >= marginPx - 2, qPrintable(QString::number(chart.right())));
}

void TestRunReport::cutShortSaysSo()
{
    WorkingFolder folder;
    {
        RecordingScript s;
        s.Open(QStringLiteral("cut.csv"), BenchConfig());
        for (int i = 0; i < 50; ++i) {
            s.Advance(100);
            s.Line(12, 1.5, 600 + i, 22);
        }
        s.Close();
    }
    const QByteArray whole = ReadTestFile(QStringLiteral("cut.csv"));
    // Drops the last 12 bytes of the file, leaving its end incomplete. The report must still
    // succeed with status 0 and say what it left out.
    WriteTestFile(QStringLiteral("cut.csv"), whole.left(whole.size() - 12));
    QByteArray err;
    // Given an absolute path, the report goes beside it as cut.pdf.
    QCOMPARE(recorder({"--report", QDir::current().absoluteFilePath(QStringLiteral("cut.csv"))}, &err), 0);
    const QString text = pdfText(QStringLiteral("cut.pdf"), 1);
    QVERIFY2(text.contains(QStringLiteral("Outcome cut short: no stop row")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("the last row was cut short and is left out")));
    QVERIFY(pdfText(QStringLiteral("cut.pdf")).contains(QStringLiteral("No steps file beside the recording")));
}

// The report draws the whole run in lanes; the user's view, lanes off, zoomed, with a span
// chosen, is as it was afterwards.
void TestRunReport::windowGetsItsViewBack()
{
    TReviewWindow review;
    review.show();
    QString why;
    // With no run added, the report cannot be written.
    QVERIFY(!WriteRunReport(review, m_dir.filePath(QStringLiteral("empty.pdf")), &why));
    QVERIFY(review.AddRun(m_recording, &why));
    // Right after AddRun the run may still be loading, and the report is refused with that reason
    // rather than drawn from partial data.
    QVERIFY(!review.WriteReport(m_dir.filePath(QStringLiteral("early.pdf")), &why));
    QCOMPARE(why, QStringLiteral("the recording is not read yet"));
    // The spy is made only while loading, because a spy made after LoadFinished was emitted would
    // wait the whole timeout.
    if (review.Loading())
        QVERIFY(QSignalSpy(&review, &TReviewWindow::LoadFinished).wait(kReportMs));
    TiPlot *chart = review.Chart();
    chart->SetLanesShown(false);
    const double origin = review.RunView(0)->Offset();
    // Chart x values are in days, so 2.0/86400 is two seconds after the run's offset; the view
    // shows seconds 2 to 5 and the span covers seconds 3 to 4.
    chart->TimeAxisOf(0)->setRange(origin + 2.0 / 86400, origin + 5.0 / 86400);
    review.SetSpan(origin + 3.0 / 86400, origin + 4.0 / 86400);
    // The view is captured after every change the user made, so the comparisons below show the
    // report put each of them back.
    const double min = chart->XMin();
    const double span = chart->XSpan();
    const QCPRange values = chart->ValueAxisOf(0)->range();
    QVERIFY2(review.WriteReport(m_dir.filePath(QStringLiteral("window.pdf")), &why), qPrintable(why));
    QVERIFY(pdfText(m_dir.filePath(QStringLiteral("window.pdf")), 1).contains(QStringLiteral("Run report")));
    QVERIFY(!chart->LanesShown());
    QCOMPARE(chart->XMin(), min);
    QCOMPARE(chart->XSpan(), span);
    QCOMPARE(chart->ValueAxisOf(0)->range(), values);
    QVERIFY(review.HasSpan());
}

QTEST_MAIN(TestRunReport)
#include "tst_runreport.moc"
