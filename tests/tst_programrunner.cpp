// The program runner over injected time: the bytes it sends and when, for holds and ramps (up,
// down, to the same value, from no set-point), step starts and the end, on time through its
// own next-due times and late, and Stop.
#include "programs/ProgramRunner.h"

#include <QtTest>

namespace {

constexpr qint64 kStart = 1000;   // ms at which every program starts here
constexpr int kGuard = 10000;     // more advances than any program here needs

TBenchProgram parsed(const QString &text)
{
    return ParseProgram(text, "t").Program;
}

QString eventText(const TRunnerEvent &e)
{
    switch (e.Kind) {
    case TRunnerEventKind::StepStart:
        return QStringLiteral("@%1 step %2 %3 (%4)").arg(e.Time).arg(e.Step).arg(e.Command).arg(e.SetPoint);
    case TRunnerEventKind::SetPoint:
        return QStringLiteral("@%1 send %2").arg(e.Time).arg(e.SetPoint);
    case TRunnerEventKind::End:
        return QStringLiteral("@%1 end").arg(e.Time);
    }
    return {};
}

void append(QStringList &texts, const QVector<TRunnerEvent> &events)
{
    for (const TRunnerEvent &e : events)
        texts << eventText(e);
}

} // namespace

class TestProgramRunner : public QObject
{
    Q_OBJECT

private slots:
    void onTime_data();
    void onTime();
    void late_data();
    void late();
    void stopEndsAtOnce();
    void refusesWrongProgram();
};

void TestProgramRunner::onTime_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("current");   // set-point sent before the start; 0: none
    QTest::addColumn<QStringList>("events");

    QTest::newRow("holds") << "hold 20 1\nhold 40 0.5" << 0
                           << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                          "@2000 step 2 hold 40 0.5 (40)", "@2000 send 40", "@2500 end"};
    QTest::newRow("hold sends the value already current") << "hold 20 1" << 20
                                                          << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20", "@2000 end"};
    QTest::newRow("ramp up") << "ramp 25 1" << 20
                             << QStringList{"@1000 step 1 ramp 25 1 (25)", "@1200 send 21", "@1400 send 22",
                                            "@1600 send 23", "@1800 send 24", "@2000 send 25", "@2000 end"};
    QTest::newRow("ramp down") << "ramp 27 0.3" << 30
                               << QStringList{"@1000 step 1 ramp 27 0.3 (27)", "@1100 send 29", "@1200 send 28",
                                              "@1300 send 27", "@1300 end"};
    QTest::newRow("ramp to the same value waits") << "ramp 20 2\nhold 30 1" << 20
                                                  << QStringList{"@1000 step 1 ramp 20 2 (20)", "@3000 step 2 hold 30 1 (30)",
                                                                 "@3000 send 30", "@4000 end"};
    QTest::newRow("ramp from no set-point starts at 1") << "ramp 3 1" << 0
                                                        << QStringList{"@1000 step 1 ramp 3 1 (3)", "@1000 send 1",
                                                                       "@1500 send 2", "@2000 send 3", "@2000 end"};
    QTest::newRow("ramp from no set-point to 1") << "ramp 1 1" << 0
                                                 << QStringList{"@1000 step 1 ramp 1 1 (1)", "@1000 send 1", "@2000 end"};
    QTest::newRow("set-point outside 1..99 counts as none") << "ramp 2 1" << 150
                                                            << QStringList{"@1000 step 1 ramp 2 1 (2)", "@1000 send 1",
                                                                           "@2000 send 2", "@2000 end"};
    QTest::newRow("uneven intervals round up to the millisecond")
        << "ramp 23 1" << 20
        << QStringList{"@1000 step 1 ramp 23 1 (23)", "@1334 send 21", "@1667 send 22", "@2000 send 23", "@2000 end"};
    QTest::newRow("ramp goes on from the hold before, hold after")
        << "hold 10 1\nramp 12 1\nhold 5 1" << 0
        << QStringList{"@1000 step 1 hold 10 1 (10)", "@1000 send 10", "@2000 step 2 ramp 12 1 (12)", "@2500 send 11",
                       "@3000 send 12", "@3000 step 3 hold 5 1 (5)", "@3000 send 5", "@4000 end"};
    QTest::newRow("settle lines send nothing") << "settle 5\nhold 20 1\nsettle 0\nhold 30 1" << 0
                                               << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                                              "@2000 step 2 hold 30 1 (30)", "@2000 send 30", "@3000 end"};
    // steps shorter than a millisecond keep the program's own grid: no time is lost to rounding
    QTest::newRow("steps shorter than a millisecond")
        << "hold 20 0.0004\nhold 30 0.0004\nhold 40 1" << 0
        << QStringList{"@1000 step 1 hold 20 0.0004 (20)", "@1000 send 20", "@1001 step 2 hold 30 0.0004 (30)",
                       "@1001 send 30", "@1001 step 3 hold 40 1 (40)", "@1001 send 40", "@2001 end"};
}

void TestProgramRunner::onTime()
{
    QFETCH(QString, program);
    QFETCH(int, current);
    QFETCH(QStringList, events);

    TProgramRunner runner;
    QStringList got;
    QVector<TRunnerEvent> returned = runner.Start(parsed(program), kStart, current);
    qint64 now = kStart;
    for (int i = 0; i < kGuard; ++i) {
        for (const TRunnerEvent &e : returned)
            QCOMPARE(e.Time, now);   // on time: nothing comes due before the runner asks for it
        append(got, returned);
        if (!runner.IsRunning())
            break;
        const qint64 next = runner.NextDue();
        QVERIFY(next > now);
        now = next;
        returned = runner.Advance(now);
    }
    QCOMPARE(got, events);
    QCOMPARE(runner.NextDue(), qint64(-1));
    QVERIFY(runner.Advance(now + 100000).isEmpty());
}

void TestProgramRunner::late_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<qint64>>("advances");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("nextDue");   // after the last advance
    QTest::addColumn<int>("step");

    using T = QList<qint64>;
    QTest::newRow("ramp values overtaken are skipped")
        << "ramp 30 1\nhold 50 1" << 20 << T{1350, 1360}
        << QStringList{"@1000 step 1 ramp 30 1 (30)", "@1300 send 23"} << qint64(1400) << 1;
    QTest::newRow("the last value of a ramp is never skipped")
        << "ramp 30 1\nhold 50 1" << 20 << T{1350, 2500}
        << QStringList{"@1000 step 1 ramp 30 1 (30)", "@1300 send 23", "@2000 send 30", "@2000 step 2 hold 50 1 (50)",
                       "@2000 send 50"} << qint64(3000) << 2;
    QTest::newRow("ramps passed over whole each send their last value")
        << "ramp 30 1\nramp 10 1\nhold 50 1" << 20 << T{3500}
        << QStringList{"@1000 step 1 ramp 30 1 (30)", "@2000 send 30", "@2000 step 2 ramp 10 1 (10)", "@3000 send 10",
                       "@3000 step 3 hold 50 1 (50)", "@3000 send 50"} << qint64(4000) << 3;
    QTest::newRow("holds passed over send in order, later steps keep their times")
        << "hold 20 1\nhold 40 1\nhold 60 1" << 0 << T{3500}
        << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20", "@2000 step 2 hold 40 1 (40)", "@2000 send 40",
                       "@3000 step 3 hold 60 1 (60)", "@3000 send 60"} << qint64(4000) << 3;
    QTest::newRow("late past the end") << "hold 20 1\nramp 22 1" << 0 << T{1000000}
                                       << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                                      "@2000 step 2 ramp 22 1 (22)", "@3000 send 22", "@3000 end"}
                                       << qint64(-1) << 0;
    QTest::newRow("a clock before the start returns nothing") << "hold 20 1" << 0 << T{500}
                                                               << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20"}
                                                               << qint64(2000) << 1;
}

void TestProgramRunner::late()
{
    QFETCH(QString, program);
    QFETCH(int, current);
    QFETCH(QList<qint64>, advances);
    QFETCH(QStringList, events);
    QFETCH(qint64, nextDue);
    QFETCH(int, step);

    TProgramRunner runner;
    QStringList got;
    append(got, runner.Start(parsed(program), kStart, current));
    for (qint64 now : advances)
        append(got, runner.Advance(now));
    QCOMPARE(got, events);
    QCOMPARE(runner.NextDue(), nextDue);
    QCOMPARE(runner.Step(), step);
}

void TestProgramRunner::stopEndsAtOnce()
{
    TProgramRunner runner;
    runner.Start(parsed("ramp 30 1\nhold 50 1"), kStart, 20);
    QCOMPARE(runner.Advance(1100).size(), 1);
    QVERIFY(runner.IsRunning());
    runner.Stop();
    QVERIFY(!runner.IsRunning());
    QCOMPARE(runner.Step(), 0);
    QCOMPARE(runner.NextDue(), qint64(-1));
    QVERIFY(runner.Advance(1500).isEmpty());
    QVERIFY(runner.Advance(100000).isEmpty());   // no end event either
}

void TestProgramRunner::refusesWrongProgram()
{
    TBenchProgram wrong = parsed("hold 20 1");
    wrong.Steps[0].SetPoint = 100;
    TProgramRunner runner;
    QVERIFY(runner.Start(wrong, kStart, 0).isEmpty());
    QVERIFY(!runner.IsRunning());
    QVERIFY(runner.Advance(5000).isEmpty());
    QVERIFY(runner.Start(TBenchProgram(), kStart, 0).isEmpty());
    QVERIFY(!runner.IsRunning());
}

QTEST_APPLESS_MAIN(TestProgramRunner)
#include "tst_programrunner.moc"
