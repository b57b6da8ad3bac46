// Characteristic curves from steps files: two runs' files read back, their points, bars and CSV,
// files of before the ended column and of before the Wh and mAh columns, the energy and charge
// read back, and files that are no steps files.
#include "Fixtures.h"
#include "StepsFixture.h"

#include "review/Curves.h"
#include "programs/StepsFile.h"
#include "review/StepsTable.h"

#include <QtTest>

// Each case writes or builds steps files, reads them into a TStepsTable, and checks either the
// table or the curves and CSV made from it.
class TestCurves : public QObject
{
    Q_OBJECT

private slots:
    void twoRuns();
    void axes_data();
    void axes();
    void olderFiles_data();
    void olderFiles();
    void energyAndCharge();
    void refused_data();
    void refused();
    void stepsFilesBesideARecording();
    void newStepRowsRead();
};

void TestCurves::twoRuns()
{
    WorkingFolder folder;
    // Checking isValid here makes a folder that could not be set up fail at this point, rather
    // than later at the file reads.
    QVERIFY(folder.isValid());
    // two propellers through the same program: the second turns 10 % slower
    const QString first = WriteSteps(QStringLiteral("prop-a.csv"), 30, 5);
    const QString second = WriteSteps(QStringLiteral("prop-b.csv"), 27, 8);
    TStepsTable a, b;
    QString why;
    QVERIFY2(ReadStepsFile(first, &a, &why), qPrintable(why));
    QVERIFY2(ReadStepsFile(second, &b, &why), qPrintable(why));
    QCOMPARE(a.Rows.size(), 5);
    QVERIFY(a.HasEnded);
    QCOMPARE(a.Rows.at(0).Ended, QStringLiteral("done"));

    const TCurve ca = MakeCurve(a, TCurveX::Setpoint, TCurveY::RPM);
    const TCurve cb = MakeCurve(b, TCurveX::Setpoint, TCurveY::RPM);
    // The curve is named after the steps file that was read, not the name handed to WriteSteps.
    QCOMPARE(ca.Name, QStringLiteral("prop-a-steps.csv"));
    QCOMPARE(ca.Points.size(), 4);   // the ramp has no figures
    // Step numbers are kept from the file and not renumbered, so the missing ramp leaves a hole at
    // 3.
    const int steps[] = {1, 2, 4, 5};
    const double setPoints[] = {20, 40, 60, 80};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(ca.Points.at(i).Step, steps[i]);
        QCOMPARE(ca.Points.at(i).X, setPoints[i]);
        // For the first point: 30 × 20 = 600, with bars at 595 and 605.
        QCOMPARE(ca.Points.at(i).Y, 30 * setPoints[i]);
        QCOMPARE(*ca.Points.at(i).Min, 30 * setPoints[i] - 5);
        QCOMPARE(*ca.Points.at(i).Max, 30 * setPoints[i] + 5);
        QCOMPARE(cb.Points.at(i).Y, 27 * setPoints[i]);
        QCOMPARE(*cb.Points.at(i).Max, 27 * setPoints[i] + 8);
    }

    const QByteArray csv = CurvesCsv({ca, cb}, TCurveX::Setpoint, TCurveY::RPM);
    const QList<QByteArray> lines = csv.split('\n');
    QCOMPARE(lines.at(0), QByteArray("run,file,step,setpoint,RPM_mean,RPM_min,RPM_max"));
    QCOMPARE(lines.at(1), QByteArray("1,prop-a-steps.csv,1,20,600,595,605"));
    QCOMPARE(lines.at(8), QByteArray("2,prop-b-steps.csv,5,80,2160,2152,2168"));
    QCOMPARE(lines.size(), 10);   // header, 8 points, the empty piece after the last line end
}

void TestCurves::axes_data()
{
    // The axes are passed as ints and cast back to TCurveX and TCurveY, so the enums need no
    // meta-type registration.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<double>("firstX");
    QTest::addColumn<double>("firstY");
    QTest::addColumn<bool>("bars");
    QTest::newRow("A against set-point") << int(TCurveX::Setpoint) << int(TCurveY::A) << 20.0 << 2.0 << true;
    // A steps file has only a P_mean column for power, so power points are expected to carry no
    // min/max bars.
    QTest::newRow("power against set-point") << int(TCurveX::Setpoint) << int(TCurveY::P) << 20.0 << 24.0 << false;
    // With the rpm mean as X, the first point sits at 30 × 20 = 600.
    QTest::newRow("C against rpm") << int(TCurveX::RpmMean) << int(TCurveY::C) << 600.0 << 30.0 << true;
    QTest::newRow("V against rpm") << int(TCurveX::RpmMean) << int(TCurveY::V) << 600.0 << 12.0 << true;
}

void TestCurves::axes()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(double, firstX);
    QFETCH(double, firstY);
    QFETCH(bool, bars);
    WorkingFolder folder;
    TStepsTable table;
    QString why;
    // A spread of 0 still writes min and max columns, so bars are present for every axis that has
    // them, just of zero width.
    QVERIFY(ReadStepsFile(WriteSteps(QStringLiteral("run.csv"), 30, 0), &table, &why));
    const TCurve curve = MakeCurve(table, TCurveX(x), TCurveY(y));
    QCOMPARE(curve.Points.size(), 4);
    QCOMPARE(curve.Points.first().X, firstX);
    // The fuzzy comparison is safe here only because none of the expected firstY values is 0.
    QVERIFY(qFuzzyCompare(curve.Points.first().Y, firstY));
    QCOMPARE(bool(curve.Points.first().Min), bars);
}

// Files as written before columns were appended: every column after the last it had gone.
void TestCurves::olderFiles_data()
{
    QTest::addColumn<QByteArray>("lastColumn");
    QTest::addColumn<bool>("hasEnded");
    QTest::newRow("before Wh and mAh") << QByteArray("ended") << true;
    QTest::newRow("before ended") << QByteArray("overshoot_pct") << false;
}

void TestCurves::olderFiles()
{
    QFETCH(QByteArray, lastColumn);
    QFETCH(bool, hasEnded);
    WorkingFolder folder;
    const QString path = WriteSteps(QStringLiteral("old.csv"), 30, 5);
    const QByteArray written = ReadTestFile(path);
    // This finds the header's index of the column to keep last. The check below also catches a
    // name that is not found, because indexOf then returns -1.
    const int last = int(written.left(written.indexOf('\n')).split(',').indexOf(lastColumn));
    QVERIFY(last > 0);
    QByteArray older;
    // The empty piece after the final newline is skipped, so the rewritten file gains no blank
    // line.
    for (const QByteArray &line : written.split('\n')) {
        if (!line.isEmpty())
            older += line.split(',').mid(0, last + 1).join(',') + '\n';
    }
    WriteTestFile(path, older);
    TStepsTable table;
    QString why;
    QVERIFY2(ReadStepsFile(path, &table, &why), qPrintable(why));
    // Cutting at ended keeps that column, while cutting at overshoot_pct drops it. Neither kept
    // version has Wh or mAh.
    QCOMPARE(table.HasEnded, hasEnded);
    QVERIFY(!table.HasEnergy);
    QCOMPARE(table.Rows.size(), 5);
    QCOMPARE(table.Rows.at(0).Ended.isEmpty(), !hasEnded);
    QVERIFY(!table.Rows.at(0).EnergyWh && !table.Rows.at(0).ChargeMah);
    // The first step is held at set-point 20, so its rpm mean is 30 × 20 = 600.
    QCOMPARE(table.Rows.at(0).Mean[chR], std::optional<double>(600));
    QCOMPARE(MakeCurve(table, TCurveX::Setpoint, TCurveY::RPM).Points.size(), 4);
}

// The columns appended after ended: a ramp's too, empty where the step had no readings.
void TestCurves::energyAndCharge()
{
    // Row 2 is a ramp with no figures but with Wh and mAh filled in. Row 3 has a count of 0 and
    // leaves both empty.
    const QByteArray text =
        "step,command,setpoint,start,duration_s,count,V_mean,V_min,V_max,A_mean,A_min,A_max,RPM_mean,RPM_min,"
        "RPM_max,C_mean,C_min,C_max,P_mean,rise_s,settling_s,overshoot_pct,ended,Wh,mAh\n"
        "1,hold 20 30,20,x,30,2,12,12,12,2,2,2,600,600,600,30,30,30,24,,,,done,0.2,16.666666666666668\n"
        "2,ramp 40 10,40,x,10,,,,,,,,,,,,,,,,,,done,0.1,8.3\n"
        "3,hold 40 30,40,x,1,0,,,,,,,,,,,,,,,,,limit,,\n";
    TStepsTable table;
    QString why;
    QVERIFY2(ReadStepsText(text, &table, &why), qPrintable(why));
    QVERIFY(table.HasEnded && table.HasEnergy);
    QCOMPARE(table.Rows.size(), 3);
    QCOMPARE(table.Rows.at(0).EnergyWh, std::optional<double>(0.2));
    // The 17-digit text has to read back to this same double for the comparison to hold.
    QCOMPARE(table.Rows.at(0).ChargeMah, std::optional<double>(16.666666666666668));
    QCOMPARE(table.Rows.at(1).EnergyWh, std::optional<double>(0.1));
    QVERIFY(!table.Rows.at(2).EnergyWh && !table.Rows.at(2).ChargeMah);
    QVERIFY(!ReadStepsText(QByteArray(text).replace("done,0.1,8.3", "done,0.1,lots"), &table, &why));
    QVERIFY2(why.contains(QLatin1String("line 3: a figure is no number")), qPrintable(why));
}

void TestCurves::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("a recording") << QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\n") << "not a steps file";
    const QByteArray header = "step,command,setpoint,start,duration_s,count,V_mean,V_min,V_max,A_mean,A_min,A_max,"
                              "RPM_mean,RPM_min,RPM_max,C_mean,C_min,C_max,P_mean,rise_s,settling_s,overshoot_pct,ended\n";
    // The field count is checked against the header, which has 23 fields.
    QTest::newRow("a row short") << header + "1,hold 20 30,20,x,30\n" << "line 2: 5 fields, the header has 23";
    QTest::newRow("a word for a figure") << header + "1,hold 20 30,20,x,30,10,twelve,,,,,,,,,,,,,,,,done\n"
                                         << "line 2: a figure is no number";
}

void TestCurves::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    TStepsTable table;
    QString reason;
    // The reason is matched with contains, so only the quoted part needs to appear in it.
    QVERIFY(!ReadStepsText(bytes, &table, &reason));
    QVERIFY2(reason.contains(why), qPrintable(reason));
}

void TestCurves::stepsFilesBesideARecording()
{
    WorkingFolder folder;
    // The recording needs only to exist. Before any steps file is written, none are found beside
    // it.
    WriteTestFile(QStringLiteral("run.csv"), "time\n");
    QVERIFY(StepsFilesBeside(QStringLiteral("run.csv")).isEmpty());
    // A second steps file for the same recording is written under a numbered name instead of
    // overwriting the first, and both are listed in that order.
    WriteSteps(QStringLiteral("run.csv"), 30, 0);
    WriteSteps(QStringLiteral("run.csv"), 30, 0);
    QCOMPARE(StepsFilesBeside(QStringLiteral("run.csv")),
             QStringList({QStringLiteral("run-steps.csv"), QStringLiteral("run-steps-2.csv")}));
}

// A hold-rpm row and a chirp's band rows have no set-point: the file reads, and they give no
// point on a set-point curve.
void TestCurves::newStepRowsRead()
{
    // These step results are built by hand and written with StepsCsv, so the rows come from the
    // writer rather than from a fixture file.
    TStepResult rpm;
    rpm.Step = 1;
    rpm.Source = TBenchStep(TStepKind::HoldRpm, 1, 30, 5);
    rpm.Source.Rpm = 1500;
    rpm.Finished = rpm.Summarised = true;
    rpm.Count = 10;
    rpm.Counts[chR] = 10;
    rpm.Mean[chR] = rpm.Min[chR] = rpm.Max[chR] = 1500;
    rpm.Ended = TProgramOutcome::Done;
    // The chirp and the hold start as copies of the rpm step, so they share its counts and
    // readings and differ only where they are overwritten.
    TStepResult chirp = rpm;
    chirp.Step = 2;
    chirp.Source = TBenchStep(TStepKind::Chirp, 50, 60, 5);
    // A single frequency point adds one band row after the chirp's own row, which brings the file
    // to four rows.
    chirp.Frequency = {TFrequencyPoint{0.2, 20, 50, 5, 16}};
    TStepResult hold = rpm;
    hold.Step = 3;
    hold.Source = TBenchStep(TStepKind::Hold, 40, 30, 5);
    TStepsTable table;
    QString why;
    // StepsCsv takes a formatter for each step's start time. A fixed "t" keeps that field
    // constant.
    QVERIFY2(ReadStepsText(StepsCsv({rpm, chirp, hold}, [](qint64) { return QStringLiteral("t"); }), &table, &why),
             qPrintable(why));
    QCOMPARE(table.Rows.size(), 4);
    QCOMPARE(table.Rows.at(0).Setpoint, 0);
    QCOMPARE(table.Rows.at(2).Command, QStringLiteral("band 1"));
    const TCurve curve = MakeCurve(table, TCurveX::Setpoint, TCurveY::RPM);
    QCOMPARE(curve.Points.size(), 2);   // the chirp's own row and the hold
    // The hold's row comes last, yet its point (40) comes first, so the points here are ordered by
    // X rather than by row.
    QCOMPARE(curve.Points.first().X, 40.0);
    QCOMPARE(curve.Points.last().X, 50.0);
}

QTEST_GUILESS_MAIN(TestCurves)
#include "tst_curves.moc"
