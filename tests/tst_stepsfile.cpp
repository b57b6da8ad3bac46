// The steps file beside a recording: its name, header and rows (ramps with empty summary
// cells, missing figures empty, numbers that read back the same, quoting, how each step
// ended, the energy and charge of every step), a file of its own for each run that never replaces one, and writes that fail without
// leaving half a file.
#include "programs/StepsFile.h"
#include "Fixtures.h"

#include <QFile>
#include <QtTest>


namespace {

const QByteArray kHeader = "step,command,setpoint,start,duration_s,count,V_mean,V_min,V_max,A_mean,A_min,A_max,"
                           "RPM_mean,RPM_min,RPM_max,C_mean,C_min,C_max,P_mean,rise_s,settling_s,overshoot_pct,ended,Wh,mAh,"
                           "setpoint_mean,setpoint_sd,rpm_error_mean,rpm_error_p99,response_hz,amplitude_ratio,phase_lag_deg\n";
const QByteArray kNoNewFigures = ",,,,,,,";

TStepResult holdResult()
{
    TStepResult r;
    r.Step = 1;
    r.Source = TBenchStep{TStepKind::Hold, 20, 30, 2};
    r.Start = 5000;
    r.End = 35000;
    r.Finished = true;
    r.Summarised = true;
    r.Count = 2;
    const double means[kChannelCount] = {12.5, 0.1 + 0.2, 1500, -3};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        r.Counts[ch] = 2;
        r.Mean[ch] = means[ch];
        r.Min[ch] = means[ch] - 1;
        r.Max[ch] = means[ch] + 1;
    }
    r.PowerMean = 3.75;
    r.Response.RiseSeconds = 1e-5;
    r.Response.SettlingSeconds = 0;
    r.Response.OvershootPercent = 16.5;
    r.Ended = TProgramOutcome::Done;
    r.EnergyWh = 0.1 + 0.2;
    r.ChargeMah = 25;
    return r;
}

TStepResult rampResult()
{
    TStepResult r;
    r.Step = 2;
    r.Source = TBenchStep{TStepKind::Ramp, 40, 2.5, 2};
    r.Start = 35000;
    r.End = 37500;
    r.Finished = true;
    r.Summarised = false;
    r.Count = 7;   // a ramp's figures are never written, whatever they hold
    r.Mean[chV] = 1;
    r.Ended = TProgramOutcome::Done;
    r.EnergyWh = 0.0125;   // a ramp draws energy as a hold does
    r.ChargeMah = -1.5;
    return r;
}

// a hold stopped early with nothing in its window
TStepResult emptyHoldResult()
{
    TStepResult r;
    r.Step = 3;
    r.Source = TBenchStep{TStepKind::Hold, 40, 30, 2};
    r.Start = 37500;
    r.End = 38700;
    r.Finished = true;
    r.Summarised = true;
    r.Ended = TProgramOutcome::Limit;
    return r;
}

QString clockText(qint64 ms)
{
    return QStringLiteral("t+%1").arg(ms);
}

} // namespace

class TestStepsFile : public QObject
{
    Q_OBJECT

private slots:
    void fileName_data();
    void fileName();
    void rows();
    void quoting_data();
    void quoting();
    void endedColumn_data();
    void endedColumn();
    void newStepFigures();
    void writesFile();
    void failedWrite_data();
    void failedWrite();
};

void TestStepsFile::fileName_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("steps");
    QTest::newRow("suffix") << "/data/run.csv" << 1 << "/data/run-steps.csv";
    QTest::newRow("no suffix") << "run" << 1 << "run-steps.csv";
    QTest::newRow("point in the folder") << "/data/bench.2/rec" << 1 << "/data/bench.2/rec-steps.csv";
    QTest::newRow("two points") << "rel/a.b.csv" << 1 << "rel/a.b-steps.csv";
    QTest::newRow("second run") << "/data/run.csv" << 2 << "/data/run-steps-2.csv";
    QTest::newRow("twelfth run, no suffix") << "run" << 12 << "run-steps-12.csv";
}

void TestStepsFile::fileName()
{
    QFETCH(QString, recording);
    QFETCH(int, run);
    QFETCH(QString, steps);
    QCOMPARE(StepsFileName(recording, run), steps);
}

void TestStepsFile::rows()
{
    const QByteArray csv = StepsCsv({holdResult(), rampResult(), emptyHoldResult()}, clockText);
    const QByteArray expected = kHeader
        + "1,hold 20 30,20,t+5000,30,2,12.5,11.5,13.5,0.30000000000000004,-0.7,1.3,1500,1499,1501,-3,-4,-2,3.75,1e-05,0,16.5,done,"
          "0.30000000000000004,25" + kNoNewFigures + "\n"
          "2,ramp 40 2.5,40,t+35000,2.5,,,,,,,,,,,,,,,,,,done,0.0125,-1.5" + kNoNewFigures + "\n"
          "3,hold 40 30,40,t+37500,1.2,0,,,,,,,,,,,,,,,,,limit,," + kNoNewFigures + "\n";
    QCOMPARE(csv, expected);
    QCOMPARE(StepsCsv({}, clockText), kHeader);
}

void TestStepsFile::quoting_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("plain") << "12:00:00.000" << QByteArray("12:00:00.000");
    QTest::newRow("comma") << "12:00:00,000" << QByteArray("\"12:00:00,000\"");
    QTest::newRow("quote") << "the \"start\"" << QByteArray("\"the \"\"start\"\"\"");
    QTest::newRow("line break") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("carriage return") << "a\rb" << QByteArray("\"a\rb\"");
    QTest::newRow("UTF-8") << "12 h \u00FCber" << QByteArray("12 h \xC3\xBC" "ber");
}

void TestStepsFile::quoting()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, cell);
    const QByteArray csv = StepsCsv({rampResult()}, [&](qint64) { return start; });
    QCOMPARE(csv, kHeader + "2,ramp 40 2.5,40," + cell + ",2.5,,,,,,,,,,,,,,,,,,done,0.0125,-1.5" + kNoNewFigures + "\n");
}

// The words of the ended column are a contract: spreadsheets and scripts filter on them.
void TestStepsFile::endedColumn_data()
{
    QTest::addColumn<int>("outcome");   // -1: the step still runs
    QTest::addColumn<QByteArray>("word");
    QTest::newRow("ran its time") << int(TProgramOutcome::Done) << QByteArray("done");
    QTest::newRow("a safety trip") << int(TProgramOutcome::Limit) << QByteArray("limit");
    QTest::newRow("Stop") << int(TProgramOutcome::Stopped) << QByteArray("stopped");
    QTest::newRow("the slider") << int(TProgramOutcome::Hand) << QByteArray("hand");
    QTest::newRow("the device went away") << int(TProgramOutcome::DeviceLost) << QByteArray("device-lost");
    QTest::newRow("a limit that could not act") << int(TProgramOutcome::Unchecked) << QByteArray("unchecked");
    QTest::newRow("still running") << -1 << QByteArray();
}

// The figures of the new steps after the older columns: hold-rpm's set-point and rpm error, a
// sine's response on its row, a chirp's in a row per band; an until not met says timeout.
void TestStepsFile::newStepFigures()
{
    TStepResult rpm;
    rpm.Step = 1;
    rpm.Source = TBenchStep(TStepKind::HoldRpm, 1, 60, 5);
    rpm.Source.Rpm = 1215;
    rpm.Start = 1000;
    rpm.End = 61000;
    rpm.Finished = true;
    rpm.Summarised = true;
    rpm.SetPointMean = 40.5;
    rpm.SetPointSpread = 0.5;
    rpm.RpmErrorMean = -0.25;
    rpm.RpmErrorP99 = 12;
    rpm.Ended = TProgramOutcome::Done;

    TStepResult sine = rpm;
    sine.Step = 2;
    sine.Source = TBenchStep(TStepKind::Sine, 50, 60, 5);
    sine.Source.Center = 50;
    sine.Source.Amplitude = 10;
    sine.Source.Period = 4;
    sine.SetPointMean = sine.SetPointSpread = sine.RpmErrorMean = sine.RpmErrorP99 = std::nullopt;
    sine.Frequency = {TFrequencyPoint{0.25, 22.5, 72.5, 5, 60}};

    TStepResult chirp = sine;
    chirp.Step = 3;
    chirp.Source.Kind = TStepKind::Chirp;
    chirp.Source.F0 = 0.1;
    chirp.Source.F1 = 1;
    chirp.Ended = TProgramOutcome::Stopped;
    chirp.Frequency = {TFrequencyPoint{0.2, 28, 20, 5, 16}, TFrequencyPoint{0.4, 20.5, 45, 16, 27}};

    TStepResult until;
    until.Step = 4;
    until.Source = TBenchStep(TStepKind::Hold, 20, 10, 2);
    until.Source.Until = TUntil{chC, false, 40};
    until.Start = 1000;
    until.End = 11000;
    until.Finished = true;
    until.Ended = TProgramOutcome::Done;
    until.TimedOut = true;
    TStepResult untilTripped = until;
    untilTripped.Ended = TProgramOutcome::Limit;

    const QByteArray summaryCells(17, ',');   // a step's channel, power and response cells, empty
    const QByteArray rampCells(18, ',');      // also the count
    const QByteArray csv = StepsCsv({rpm, sine, chirp, until, untilTripped}, clockText);
    const QByteArray expected = kHeader
        + "1,hold-rpm 1215 60,,t+1000,60,0" + summaryCells + "done,,,40.5,0.5,-0.25,12,,,\n"
        + "2,sine 50 10 4 60,50,t+1000,60,0" + summaryCells + "done,,,,,,,0.25,22.5,72.5\n"
        + "3,chirp 50 10 0.1 1 60,50,t+1000,60,0" + summaryCells + "stopped,,,,,,,,,\n"
        + "3,band 1,,t+6000,11" + QByteArray(25, ',') + "0.2,28,20\n"
        + "3,band 2,,t+17000,11" + QByteArray(25, ',') + "0.4,20.5,45\n"
        + "4,hold 20 10 until C < 40,20,t+1000,10" + rampCells + "timeout,," + kNoNewFigures + "\n"
        + "4,hold 20 10 until C < 40,20,t+1000,10" + rampCells + "limit,," + kNoNewFigures + "\n";
    QCOMPARE(csv, expected);
}

void TestStepsFile::endedColumn()
{
    QFETCH(int, outcome);
    QFETCH(QByteArray, word);
    TStepResult step = rampResult();
    step.Ended = outcome < 0 ? std::nullopt : std::optional<TProgramOutcome>(TProgramOutcome(outcome));
    QCOMPARE(StepsCsv({step}, clockText),
             kHeader + "2,ramp 40 2.5,40,t+35000,2.5,,,,,,,,,,,,,,,,,," + word + ",0.0125,-1.5" + kNoNewFigures + "\n");
}

// Every run gets a file of its own: the first run's rows stay, whatever stands in the way.
void TestStepsFile::writesFile()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QVector<TStepResult> runs[] = {{holdResult(), rampResult()}, {rampResult()}, {emptyHoldResult()}};
    QVERIFY(QDir().mkdir("run-steps-2.csv"));   // a folder by the second name is passed over
    QStringList written;
    for (const QVector<TStepResult> &run : runs) {
        QString path, why;
        QVERIFY2(WriteStepsFile("run.csv", run, clockText, &path, &why), qPrintable(why));
        QCOMPARE(why, QString());
        written << path;
    }
    QCOMPARE(written, (QStringList{"run-steps.csv", "run-steps-3.csv", "run-steps-4.csv"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(ReadTestFile(written[i]), StepsCsv(runs[i], clockText));
    written.sort();
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), written);
}

void TestStepsFile::failedWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("reason");   // a part of the reason given
    QTest::newRow("no such folder") << "none" << "gone/run.csv" << "No such file or directory";
    QTest::newRow("file size limit") << "small" << "run.csv" << "File too large";
}

void TestStepsFile::failedWrite()
{
    QFETCH(QString, fault);
    QFETCH(QString, recording);
    QFETCH(QString, reason);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QString name = StepsFileName(recording);
    QString why, path;
    bool written;
    if (fault == "small") {
        // the file system takes 64 bytes of the file and no more, as a full disk would
        FileSizeLimit limit(64);
        QVERIFY(limit.isSet());
        written = WriteStepsFile(recording, {holdResult(), rampResult()}, clockText, &path, &why);
    } else {
        written = WriteStepsFile(recording, {holdResult()}, clockText, &path, &why);
    }
    QVERIFY(!written);
    QVERIFY2(why.startsWith("Cannot write " + name + ": "), qPrintable(why));
    QVERIFY2(why.size() > QString("Cannot write " + name + ": ").size(), "no reason given");
    QVERIFY2(why.contains(reason), qPrintable(why));
    // nothing is left behind: no half file, no temporary file
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestStepsFile)
#include "tst_stepsfile.moc"
