// The program runner over injected time: the bytes it sends and when, for holds and ramps (up,
// down, to the same value, from no set-point), sines, chirps, profiles, repeated blocks,
// hold-rpm and holds with until (fed decoded lines), step starts and the end, on time through
// its own next-due times and late, and Stop.
#include "programs/ProgramRunner.h"

#include <QtTest>

namespace {

constexpr qint64 kStart = 1000;   // ms at which every program starts here
constexpr int kGuard = 10000;     // more advances than any program here needs

// Drops the parse error and returns only the parsed program; a test that must check the error, or
// needs a profile reader, calls ParseProgram itself, as profileReplay does.
TBenchProgram parsed(const QString &text)
{
    return ParseProgram(text, "t").Program;
}

// Renders each event as one line prefixed with "@" and its time, so whole event sequences compare
// as string lists and a mismatch shows when as well as what. For StepStart the value in
// parentheses is the event's SetPoint.
QString eventText(const TRunnerEvent &e)
{
    switch (e.Kind) {
    case TRunnerEventKind::StepStart:
        return QStringLiteral("@%1 step %2 %3 (%4)").arg(e.Time).arg(e.Step).arg(e.Command).arg(e.SetPoint);
    case TRunnerEventKind::SetPoint:
        return QStringLiteral("@%1 send %2").arg(e.Time).arg(e.SetPoint);
    case TRunnerEventKind::TimedOut:
        return QStringLiteral("@%1 step %2 timed out").arg(e.Time).arg(e.Step);
    case TRunnerEventKind::RpmLost:
        return QStringLiteral("@%1 step %2 lost its rpm").arg(e.Time).arg(e.Step);
    case TRunnerEventKind::End:
        return QStringLiteral("@%1 end").arg(e.Time);
    }
    // Reached only for a Kind outside the cases above; such an event shows as an empty string.
    return {};
}

void append(QStringList &texts, const QVector<TRunnerEvent> &events)
{
    for (const TRunnerEvent &e : events)
        texts << eventText(e);
}

// "1500 C=45 RPM=1200": a line at 1500 ms with those readings.
QPair<qint64, TLineReadings> lineOf(const QString &text)
{
    // Words are split on single spaces: the first is the line's time in ms, each later one a
    // name=value pair. For example, "1500 C=45 RPM=1200" gives time 1500 with C and RPM marked
    // present.
    const QStringList words = text.split(u' ');
    TLineReadings readings;
    for (int i = 1; i < words.size(); ++i) {
        const QStringList pair = words[i].split(u'=');
        // Names are matched against the Channels table. A name that matches no entry is dropped,
        // and any channel not named stays not Present.
        for (const TChannelInfo &channel : Channels) {
            if (pair[0] == QLatin1String(channel.Name)) {
                readings.Present[channel.Channel] = true;
                readings.Value[channel.Channel] = pair[1].toDouble();
            }
        }
    }
    // The time comes from the first word, even when the line carries no readings.
    return {words[0].toLongLong(), readings};
}

// Advances on the runner's own due times up to each line, gives it the line, and after the
// last line goes on to the end.
QStringList drive(TProgramRunner &runner, const QStringList &lines)
{
    // Holds every event produced between the lines and after the last one. Start's own events are
    // appended by the caller.
    QStringList got;
    for (const QString &text : lines) {
        const auto [time, readings] = lineOf(text);
        // Advances only while something is due strictly before the line's time. A negative NextDue
        // means nothing is due, and a due time equal to the line's time is not advanced before the
        // line is given. kGuard bounds the loop should NextDue stop moving forward.
        for (int i = 0; i < kGuard && runner.NextDue() >= 0 && runner.NextDue() < time; ++i)
            append(got, runner.Advance(runner.NextDue()));
        append(got, runner.Line(time, readings));
    }
    // After the last line, advances on due times until the runner stops. kGuard bounds this loop
    // for a runner that never ends.
    for (int i = 0; i < kGuard && runner.IsRunning(); ++i)
        append(got, runner.Advance(runner.NextDue()));
    return got;
}

} // namespace

// Each test builds its own TProgramRunner and sets all times explicitly, so no test shares clock
// or runner state with another.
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
    void profileReplay_data();
    void profileReplay();
    void withLines_data();
    void withLines();
};

// Ramps step by one whole value at even intervals over the step. For example, 20 to 25 over 1 s
// gives five intervals of 200 ms, sending 21 at 1200 up to 25 at 2000.
void TestProgramRunner::onTime_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("current");   // set-point sent before the start; 0: none
    QTest::addColumn<QStringList>("events");

    // Each hold sends its value at its step start, and the next step starts when the previous
    // duration ends. The end comes at 1000 + 1000 + 500 = 2500.
    QTest::newRow("holds") << "hold 20 1\nhold 40 0.5" << 0
                           << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                          "@2000 step 2 hold 40 0.5 (40)", "@2000 send 40", "@2500 end"};
    // A hold sends its value even when that value is already the current set-point.
    QTest::newRow("hold sends the value already current") << "hold 20 1" << 20
                                                          << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20", "@2000 end"};
    QTest::newRow("ramp up") << "ramp 25 1" << 20
                             << QStringList{"@1000 step 1 ramp 25 1 (25)", "@1200 send 21", "@1400 send 22",
                                            "@1600 send 23", "@1800 send 24", "@2000 send 25", "@2000 end"};
    // 30 down to 27 over 0.3 s takes three intervals of 100 ms: 29, 28, then 27 at 1300.
    QTest::newRow("ramp down") << "ramp 27 0.3" << 30
                               << QStringList{"@1000 step 1 ramp 27 0.3 (27)", "@1100 send 29", "@1200 send 28",
                                              "@1300 send 27", "@1300 end"};
    // A ramp with nothing to change sends nothing but still lasts its full 2 s, so step 2 starts
    // at 3000.
    QTest::newRow("ramp to the same value waits") << "ramp 20 2\nhold 30 1" << 20
                                                  << QStringList{"@1000 step 1 ramp 20 2 (20)", "@3000 step 2 hold 30 1 (30)",
                                                                 "@3000 send 30", "@4000 end"};
    // With no set-point, 1 is sent at the start. The ramp 1 to 3 then needs two intervals of 500
    // ms.
    QTest::newRow("ramp from no set-point starts at 1") << "ramp 3 1" << 0
                                                        << QStringList{"@1000 step 1 ramp 3 1 (3)", "@1000 send 1",
                                                                       "@1500 send 2", "@2000 send 3", "@2000 end"};
    QTest::newRow("ramp from no set-point to 1") << "ramp 1 1" << 0
                                                 << QStringList{"@1000 step 1 ramp 1 1 (1)", "@1000 send 1", "@2000 end"};
    // A current of 150 is treated like 0: 1 is sent at the start, and the single interval sends 2
    // at 2000.
    QTest::newRow("set-point outside 1..99 counts as none") << "ramp 2 1" << 150
                                                            << QStringList{"@1000 step 1 ramp 2 1 (2)", "@1000 send 1",
                                                                           "@2000 send 2", "@2000 end"};
    // 20 to 23 over 1000 ms gives intervals of 333.33 ms. Times round up: 1333.3 becomes 1334 and
    // 1666.7 becomes 1667, while 2000 is exact.
    QTest::newRow("uneven intervals round up to the millisecond")
        << "ramp 23 1" << 20
        << QStringList{"@1000 step 1 ramp 23 1 (23)", "@1334 send 21", "@1667 send 22", "@2000 send 23", "@2000 end"};
    // The ramp starts from the hold's 10, not from the current 0. Going 10 to 12 over 1 s gives 11
    // at 2500 and 12 at 3000, and the next hold starts at that same time.
    QTest::newRow("ramp goes on from the hold before, hold after")
        << "hold 10 1\nramp 12 1\nhold 5 1" << 0
        << QStringList{"@1000 step 1 hold 10 1 (10)", "@1000 send 10", "@2000 step 2 ramp 12 1 (12)", "@2500 send 11",
                       "@3000 send 12", "@3000 step 3 hold 5 1 (5)", "@3000 send 5", "@4000 end"};
    // Settle lines are not steps: they take no number, send nothing and use no time.
    QTest::newRow("settle lines send nothing") << "settle 5\nhold 20 1\nsettle 0\nhold 30 1" << 0
                                               << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                                              "@2000 step 2 hold 30 1 (30)", "@2000 send 30", "@3000 end"};
    // steps shorter than a millisecond keep the program's own grid: no time is lost to rounding
    QTest::newRow("steps shorter than a millisecond")
        << "hold 20 0.0004\nhold 30 0.0004\nhold 40 1" << 0
        << QStringList{"@1000 step 1 hold 20 0.0004 (20)", "@1000 send 20", "@1001 step 2 hold 30 0.0004 (30)",
                       "@1001 send 30", "@1001 step 3 hold 40 1 (40)", "@1001 send 40", "@2001 end"};
    // worked out every 50 ms, sent when the whole value changes
    QTest::newRow("sine") << "sine 50 10 1 0.5" << 0
                          << QStringList{"@1000 step 1 sine 50 10 1 0.5 (50)", "@1000 send 50", "@1050 send 53",
                                         "@1100 send 56", "@1150 send 58", "@1200 send 60", "@1350 send 58",
                                         "@1400 send 56", "@1450 send 53", "@1500 end"};
    // phase 2 pi t^2: 50 + 10 sin(2 pi t^2)
    QTest::newRow("chirp") << "chirp 50 10 0 1 0.5" << 30
                           << QStringList{"@1000 step 1 chirp 50 10 0 1 0.5 (50)", "@1000 send 50", "@1100 send 51",
                                          "@1200 send 52", "@1250 send 54", "@1300 send 55", "@1350 send 57",
                                          "@1400 send 58", "@1450 send 60", "@1500 end"};
    // Steps are numbered 1 to 7 in run order, though the text has three step lines. The inner ramp
    // first goes 20 to 22 with 100 ms intervals. The repeated ramp is already at 22, so it sends
    // nothing and just lasts 200 ms. The end is at 1000 + 500 + 2 × (500 + 200 + 200) = 3300.
    QTest::newRow("repeat: steps numbered as run")
        << "hold 5 0.5\nrepeat 2\n  hold 20 0.5\n  repeat 2\n    ramp 22 0.2\n  end\nend" << 0
        << QStringList{"@1000 step 1 hold 5 0.5 (5)", "@1000 send 5", "@1500 step 2 hold 20 0.5 (20)", "@1500 send 20",
                       "@2000 step 3 ramp 22 0.2 (22)", "@2100 send 21", "@2200 send 22", "@2200 step 4 ramp 22 0.2 (22)",
                       "@2400 step 5 hold 20 0.5 (20)", "@2400 send 20", "@2900 step 6 ramp 22 0.2 (22)",
                       "@3000 send 21", "@3100 send 22", "@3100 step 7 ramp 22 0.2 (22)", "@3300 end"};
    // no rpm reading: a second after its start the step gives up; from no set-point it sent 1
    QTest::newRow("hold-rpm without rpm") << "hold-rpm 1500 5" << 0
                                          << QStringList{"@1000 step 1 hold-rpm 1500 5 (1)", "@1000 send 1",
                                                         "@2000 step 1 lost its rpm"};
    // A current of 40 is in range, so it becomes the step's set-point and nothing is sent at the
    // start.
    QTest::newRow("hold-rpm keeps the set-point in force at its start") << "hold-rpm 1500 5" << 40
                                                                       << QStringList{"@1000 step 1 hold-rpm 1500 5 (40)",
                                                                                      "@2000 step 1 lost its rpm"};
}

void TestProgramRunner::onTime()
{
    QFETCH(QString, program);
    QFETCH(int, current);
    QFETCH(QStringList, events);

    TProgramRunner runner;
    QStringList got;
    // Start's own events count as the first batch, all stamped kStart.
    QVector<TRunnerEvent> returned = runner.Start(parsed(program), kStart, current);
    qint64 now = kStart;
    for (int i = 0; i < kGuard; ++i) {
        for (const TRunnerEvent &e : returned)
            QCOMPARE(e.Time, now);   // on time: nothing comes due before the runner asks for it
        append(got, returned);
        if (!runner.IsRunning())
            break;
        const qint64 next = runner.NextDue();
        // NextDue must move strictly forward, which also keeps this loop from spinning on one
        // time.
        QVERIFY(next > now);
        now = next;
        returned = runner.Advance(now);
    }
    QCOMPARE(got, events);
    // After the end nothing is due, and even an advance far past it yields no second End.
    QCOMPARE(runner.NextDue(), qint64(-1));
    QVERIFY(runner.Advance(now + 100000).isEmpty());
}

// These rows advance the clock past due times instead of on them, to check what a late caller
// gets.
void TestProgramRunner::late_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<qint64>>("advances");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("nextDue");   // after the last advance
    QTest::addColumn<int>("step");

    using T = QList<qint64>;
    // The ramp 20 to 30 over 1 s has 100 ms intervals. At 1350 the values due at 1100, 1200 and
    // 1300 collapse to the latest, 23 at 1300. At 1360 nothing is due before 1400.
    QTest::newRow("ramp values overtaken are skipped")
        << "ramp 30 1\nhold 50 1" << 20 << T{1350, 1360}
        << QStringList{"@1000 step 1 ramp 30 1 (30)", "@1300 send 23"} << qint64(1400) << 1;
    // At 2500 the ramp's last value is still sent at 2000. The next step keeps its scheduled time
    // of 2000, not 2500.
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
    // Far past the end, the ramp 20 to 22 sends only 22 at 3000 and skips 21. The end comes at its
    // own time, after which nothing is due and Step() is 0.
    QTest::newRow("late past the end") << "hold 20 1\nramp 22 1" << 0 << T{1000000}
                                       << QStringList{"@1000 step 1 hold 20 1 (20)", "@1000 send 20",
                                                      "@2000 step 2 ramp 22 1 (22)", "@3000 send 22", "@3000 end"}
                                       << qint64(-1) << 0;
    // At 1190 the sine values worked out at 1050 and 1100 are skipped, leaving only 58 from 1150.
    // At 1260 only 60 from 1250 is reported.
    QTest::newRow("sine late: only the latest value")
        << "sine 50 10 1 0.5" << 0 << T{1190, 1260}
        << QStringList{"@1000 step 1 sine 50 10 1 0.5 (50)", "@1000 send 50", "@1150 send 58", "@1250 send 60"}
        << qint64(1300) << 1;
    // A time before the start returns nothing and leaves the first step's end due at 2000.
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

// Ramp 20 to 30 over 1 s steps every 100 ms, so Advance(1100) returns just "send 21". Stop then
// clears the step, leaves nothing due, and makes later Advance calls return nothing, not even an
// End event.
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

// A set-point of 100 is outside 1 to 99, so Start returns no events and the runner stays stopped.
// A default-constructed program is refused in the same way.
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


// Profile point times are in microseconds. A speed factor divides every point time, so with 2 the
// point at 1.5 s falls 750 ms after the start, at 1750, and the profile end at 3 s falls at 2500.
void TestProgramRunner::profileReplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QList<qint64>>("advances");   // empty: on the runner's own due times
    QTest::addColumn<QStringList>("events");
    // the profile: 20 from 0 s, 30 from 1 s, 25 from 1.5 s, ending at 3 s
    QTest::newRow("as recorded") << "profile p.csv\nhold 5 1" << QList<qint64>{}
                                 << QStringList{"@1000 step 1 profile p.csv (20)", "@1000 send 20", "@2000 send 30",
                                                "@2500 send 25", "@4000 step 2 hold 5 1 (5)", "@4000 send 5", "@5000 end"};
    QTest::newRow("twice as fast") << "profile p.csv 2" << QList<qint64>{}
                                   << QStringList{"@1000 step 1 profile p.csv 2 (20)", "@1000 send 20", "@1500 send 30",
                                                  "@1750 send 25", "@2500 end"};
    // 1000/3 = 333.33 rounds up to 1334. 1500/3 = 500 and 3000/3 = 1000 are exact, giving 1500 and
    // 2000.
    QTest::newRow("at a third: times round up to the millisecond") << "profile p.csv 3" << QList<qint64>{}
                                   << QStringList{"@1000 step 1 profile p.csv 3 (20)", "@1000 send 20", "@1334 send 30",
                                                  "@1500 send 25", "@2000 end"};
    // At 2600 the points due at 2000 and 2500 collapse to 25. At 9000 the profile end is reported
    // at its own time, 4000, and the hold after it never starts because no further advance
    // follows.
    QTest::newRow("late: the latest point only") << "profile p.csv" << QList<qint64>{2600, 9000}
                                                 << QStringList{"@1000 step 1 profile p.csv (20)", "@1000 send 20",
                                                                "@2500 send 25", "@4000 end"};
}

void TestProgramRunner::profileReplay()
{
    QFETCH(QString, program);
    QFETCH(QList<qint64>, advances);
    QFETCH(QStringList, events);
    // The reader replaces file access. Only "p.csv" yields points; any other name gets an error
    // text.
    const TProfileReader reader = [](const QString &file, QVector<TProfilePoint> *points) {
        if (file != QLatin1String("p.csv"))
            return QStringLiteral("no such file");
        *points = {{0, 20}, {1000000, 30}, {1500000, 25}, {3000000, 25}};
        return QString();
    };
    const TProgramParse parse = ParseProgram(program, "t", reader);
    QCOMPARE(parse.Error, QString());
    TProgramRunner runner;
    QStringList got;
    append(got, runner.Start(parse.Program, kStart, 0));
    // An empty advances list means the runner is driven on its own due times until it stops.
    if (advances.isEmpty()) {
        for (int i = 0; i < kGuard && runner.IsRunning(); ++i)
            append(got, runner.Advance(runner.NextDue()));
    }
    for (qint64 now : advances)
        append(got, runner.Advance(now));
    QCOMPARE(got, events);
}

void TestProgramRunner::withLines_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("events");

    // settle 2 s: the condition must hold for 2 s, without a break, to end the hold
    QTest::newRow("until met, after a break")
        << "hold 20 10 until C < 40\nhold 30 1" << 0
        << QStringList{"1500 C=45", "2000 C=39", "3000 C=41", "3200 C=39.9", "4000 V=12", "5100 C=38", "5200 C=38"}
        << QStringList{"@1000 step 1 hold 20 10 until C < 40 (20)", "@1000 send 20",
                       "@5200 step 2 hold 30 1 (30)", "@5200 send 30", "@6200 end"};
    // With settle 0 the first reading that meets the condition ends the hold. 1000 is not above
    // 1000, so step 2 starts at 1700 with 1000.5.
    QTest::newRow("until above, settle 0: the first reading") << "settle 0\nhold 20 10 until RPM > 1000\nhold 30 1" << 0
        << QStringList{"1500 RPM=900", "1600 RPM=1000", "1700 RPM=1000.5"}
        << QStringList{"@1000 step 1 hold 20 10 until RPM > 1000 (20)", "@1000 send 20",
                       "@1700 step 2 hold 30 1 (30)", "@1700 send 30", "@2700 end"};
    // C is above 100 at 1500 and 1900, but a 1 s hold cannot hold it for the 2 s settle. The step
    // times out at 2000, and step 2 starts then.
    QTest::newRow("until timed out") << "hold 20 1 until C > 100\nhold 30 1" << 0
        << QStringList{"1500 C=101", "1900 C=150"}
        << QStringList{"@1000 step 1 hold 20 1 until C > 100 (20)", "@1000 send 20", "@2000 step 1 timed out",
                       "@2000 step 2 hold 30 1 (30)", "@2000 send 30", "@3000 end"};
    // C < 40 holds from 1500 through 3500, which is 2 s, ending the last step and the program at
    // 3500.
    QTest::newRow("until as the last step") << "hold 20 10 until C < 40" << 0
        << QStringList{"1500 C=30", "3500 C=30"}
        << QStringList{"@1000 step 1 hold 20 10 until C < 40 (20)", "@1000 send 20", "@3500 end"};
    // gains 0.01 0.1: 300 rpm short adds 3 a tick (1 from kp, the integral 3 more each tick)
    QTest::newRow("hold-rpm: bytes each tick")
        << "gains 0.01 0.1\nhold-rpm 1500 0.35" << 50
        << QStringList{"1050 RPM=1200", "1150 RPM=1200", "1250 RPM=1200"}
        << QStringList{"@1000 step 1 hold-rpm 1500 0.35 (50)", "@1100 send 53", "@1200 send 56", "@1300 send 59", "@1350 end"};
    // held at max-setpoint, the integral stops there: the first reading above the target
    // brings the set-point down at once
    QTest::newRow("hold-rpm: max-setpoint and anti-windup")
        << "max-setpoint 55\ngains 0.01 0.1\nhold-rpm 1500 1" << 50
        << QStringList{"1050 RPM=1200", "1150 RPM=1200", "1250 RPM=1200", "1350 RPM=1200", "1450 RPM=1200",
                       "1550 RPM=1200", "1650 RPM=1600"}
        << QStringList{"@1000 step 1 hold-rpm 1500 1 (50)", "@1100 send 53", "@1200 send 55", "@1700 send 52", "@1800 send 51",
                       "@1900 send 50", "@2000 end"};
    // Once the rpm is lost, the program stops there: no step 2 starts and no End event follows. A
    // current of 50 means nothing is sent at the start.
    QTest::newRow("hold-rpm: an rpm that stops coming ends it")
        << "hold-rpm 1500 10\nhold 30 1" << 50 << QStringList{"1050 RPM=1500", "1450 RPM=1500", "2000 V=12"}
        << QStringList{"@1000 step 1 hold-rpm 1500 10 (50)", "@2500 step 1 lost its rpm"};
}

void TestProgramRunner::withLines()
{
    QFETCH(QString, program);
    QFETCH(int, current);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, events);
    TProgramRunner runner;
    QStringList got;
    append(got, runner.Start(parsed(program), kStart, current));
    // drive appends only events from after the start, so Start's events come first in got.
    got += drive(runner, lines);
    QCOMPARE(got, events);
    QVERIFY(!runner.IsRunning());
}

// The tests need no QApplication, so the test runs with an app-less main.
QTEST_APPLESS_MAIN(TestProgramRunner)
#include "tst_programrunner.moc"
