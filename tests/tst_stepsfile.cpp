// The steps file beside a recording: its name, header and rows (ramps with empty summary
// cells, missing figures empty, numbers that read back the same, quoting), and writes that
// fail without leaving half a file.
#include "programs/StepsFile.h"
#include "Fixtures.h"

#include <QFile>
#include <QtTest>


namespace {

const QByteArray kHeader = "step,command,setpoint,start,duration_s,count,V_mean,V_min,V_max,A_mean,A_min,A_max,"
                           "RPM_mean,RPM_min,RPM_max,C_mean,C_min,C_max,P_mean,rise_s,settling_s,overshoot_pct\n";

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
    void writesFile();
    void failedWrite_data();
    void failedWrite();
};

void TestStepsFile::fileName_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("steps");
    QTest::newRow("suffix") << "/data/run.csv" << "/data/run-steps.csv";
    QTest::newRow("no suffix") << "run" << "run-steps.csv";
    QTest::newRow("point in the folder") << "/data/bench.2/rec" << "/data/bench.2/rec-steps.csv";
    QTest::newRow("two points") << "rel/a.b.csv" << "rel/a.b-steps.csv";
}

void TestStepsFile::fileName()
{
    QFETCH(QString, recording);
    QFETCH(QString, steps);
    QCOMPARE(StepsFileName(recording), steps);
}

void TestStepsFile::rows()
{
    const QByteArray csv = StepsCsv({holdResult(), rampResult(), emptyHoldResult()}, clockText);
    const QByteArray expected = kHeader
        + "1,hold 20 30,20,t+5000,30,2,12.5,11.5,13.5,0.30000000000000004,-0.7,1.3,1500,1499,1501,-3,-4,-2,3.75,1e-05,0,16.5\n"
          "2,ramp 40 2.5,40,t+35000,2.5,,,,,,,,,,,,,,,,,\n"
          "3,hold 40 30,40,t+37500,1.2,0,,,,,,,,,,,,,,,,\n";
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
    QCOMPARE(csv, kHeader + "2,ramp 40 2.5,40," + cell + ",2.5,,,,,,,,,,,,,,,,,\n");
}

void TestStepsFile::writesFile()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QFile old("run-steps.csv");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file that the new one replaces whole\n");
    old.close();
    QString why;
    QVERIFY(WriteStepsFile("run-steps.csv", {rampResult()}, clockText, &why));
    QCOMPARE(why, QString());
    QCOMPARE(ReadTestFile("run-steps.csv"), StepsCsv({rampResult()}, clockText));
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"run-steps.csv"});
}

void TestStepsFile::failedWrite_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");   // a part of the reason given
    QTest::newRow("no such folder") << "none" << "gone/run-steps.csv" << "No such file or directory";
    QTest::newRow("a folder by that name") << "folder" << "run-steps.csv" << "";
    QTest::newRow("file size limit") << "small" << "run-steps.csv" << "File too large";
}

void TestStepsFile::failedWrite()
{
    QFETCH(QString, fault);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray before = "the steps of the last run\n";
    if (fault == "folder") {
        QVERIFY(QDir().mkdir(name));
    } else if (fault == "small") {
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    const QStringList entries = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString why;
    bool written;
    if (fault == "small") {
        // the file system takes 64 bytes of the file and no more, as a full disk would
        {
            FileSizeLimit limit(64);
            QVERIFY(limit.isSet());
            written = WriteStepsFile(name, {holdResult(), rampResult()}, clockText, &why);
        }
        QCOMPARE(ReadTestFile(name), before);
    } else {
        written = WriteStepsFile(name, {holdResult()}, clockText, &why);
    }
    QVERIFY(!written);
    QVERIFY2(why.startsWith("Cannot write " + name + ": "), qPrintable(why));
    QVERIFY2(why.size() > QString("Cannot write " + name + ": ").size(), "no reason given");
    QVERIFY2(why.contains(reason), qPrintable(why));
    // nothing new is left behind: no half file, no temporary file
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

QTEST_GUILESS_MAIN(TestStepsFile)
#include "tst_stepsfile.moc"
