// A bench program in action on a clock of the test's: the bytes it sends and when, its steps,
// its end and its final set-point; Stop; the safety limits, which trip whether a program runs or
// not, send the minimum and stop the program, and hold until acknowledged; a limited channel
// that falls silent, and limits that leave force, end a program at the minimum.
#include "programs/ProgramSession.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

TBenchProgram programOf(const QString &text)
{
    const TProgramParse parsed = ParseProgram(text, QStringLiteral("test.txt"));
    return parsed.Program;
}

// The readings of a multi-field line carrying the values given (NaN: not carried).
TLineReadings lineOf(double v, double a, double rpm, double c)
{
    TDecodedLine line{};
    line.Framing = TFraming::MultiField;
    const double values[kChannelCount] = {v, a, rpm, c};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!std::isnan(values[ch]))
            line.Readings[line.ReadingCount++] = TReading{TChannel(ch), values[ch], int32_t(values[ch])};
    }
    return ReadingsOf(line);
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestProgramSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runsToItsEnd();
    void stopSendsNothingMore();
    void finalSetPoint_data();
    void finalSetPoint();
    void limitTripsWithAndWithoutProgram();
    void silentLimitedChannel_data();
    void silentLimitedChannel();
    void limitsLeaveForce();
    void summariesFromLines();
    void firstStepRisesFromTheRpmBefore();
    void tripDuringNewSteps_data();
    void tripDuringNewSteps();
    void rpmLostEndsAtTheMinimum();
    void untilTimedOutInTheSummary();

private:
    // Moves the clock on and lets the session see it.
    void at(qint64 ms)
    {
        m_now = ms;
        m_session->Tick();
    }
    QList<int> sent() const
    {
        QList<int> bytes;
        for (const auto &args : *m_sent)
            bytes << args.at(0).toInt();
        return bytes;
    }

    qint64 m_now = 0;
    std::unique_ptr<TProgramSession> m_session;
    std::unique_ptr<QSignalSpy> m_sent;
};

void TestProgramSession::init()
{
    m_now = 1000;
    m_session = std::make_unique<TProgramSession>();
    m_session->SetClock([this] { return m_now; });
    m_sent = std::make_unique<QSignalSpy>(m_session.get(), &TProgramSession::SendSetPoint);
}

void TestProgramSession::runsToItsEnd()
{
    QSignalSpy steps(m_session.get(), &TProgramSession::StepStarted);
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);
    QVERIFY(m_session->Start(programOf("hold 20 1\nramp 23 3\n"), 0));
    QVERIFY(m_session->IsRunning());
    QCOMPARE(sent(), QList<int>{20});
    QCOMPARE(steps.size(), 1);
    QCOMPARE(steps[0], (QList<QVariant>{1, QStringLiteral("hold 20 1"), 20}));
    at(1999);
    QCOMPARE(sent(), QList<int>{20});
    at(2000);   // the ramp starts: 21 after a second, 22 after two, 23 at its end
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps[1], (QList<QVariant>{2, QStringLiteral("ramp 23 3"), 23}));
    at(3000);
    at(4000);
    QCOMPARE(sent(), (QList<int>{20, 21, 22}));
    QVERIFY(finished.isEmpty());
    at(5000);
    QCOMPARE(sent(), (QList<int>{20, 21, 22, 23, 1}));   // the minimum last: the engine at rest
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Done);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("ran to its end"));
    QVERIFY(!m_session->IsRunning());
    at(9000);
    QCOMPARE(sent().size(), 5);
}

void TestProgramSession::stopSendsNothingMore()
{
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);
    QVERIFY(m_session->Start(programOf("ramp 30 10\n"), 20));
    at(2000);
    QCOMPARE(sent(), QList<int>{21});
    m_session->Stop(TProgramOutcome::Stopped, QStringLiteral("stopped by the user"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Stopped);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("stopped by the user"));
    at(20000);
    QCOMPARE(sent(), (QList<int>{21, 1}));
    QVERIFY(!m_session->Start(programOf("bogus\n"), 20));   // a program the core refuses
}

// The last byte of a program that ends or is stopped is its final set-point, sent before the end
// is told; a trip's minimum, the hand's value and a device gone leave no final byte.
void TestProgramSession::finalSetPoint_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("final");
    QTest::addColumn<QList<int>>("bytes");
    const int keep = kKeepSetPoint;
    QTest::newRow("ends: the minimum") << "end" << int(kMinSetPoint) << QList<int>{50, 60, 1};
    QTest::newRow("ends: final 35") << "end" << 35 << QList<int>{50, 60, 35};
    QTest::newRow("ends: final keep") << "end" << keep << QList<int>{50, 60};
    QTest::newRow("stopped: the minimum") << "stop" << int(kMinSetPoint) << QList<int>{50, 1};
    QTest::newRow("stopped: final 35") << "stop" << 35 << QList<int>{50, 35};
    QTest::newRow("stopped: final keep") << "stop" << keep << QList<int>{50};
    QTest::newRow("the hand takes over") << "hand" << 35 << QList<int>{50};
    QTest::newRow("the device went away") << "device-lost" << 35 << QList<int>{50};
    QTest::newRow("a trip: its minimum only") << "limit" << 35 << QList<int>{50, 1};
}

void TestProgramSession::finalSetPoint()
{
    QFETCH(QString, end);
    QFETCH(int, final);
    QFETCH(QList<int>, bytes);
    TSafetyLimits limits;
    limits.Channels[chC].Max = 90;
    limits.Channels[chC].HoldMs = 0;
    limits.Channels[chC].StaleMs = 60000;   // C speaks once: never stale here
    m_session->SetLimits(limits);
    TBenchProgram program = programOf("hold 50 1\nhold 60 1\n");
    program.FinalSetPoint = final;
    QList<int> sentWhenTold;
    connect(m_session.get(), &TProgramSession::Finished, this, [&] { sentWhenTold = sent(); });
    QVERIFY(m_session->Start(program, 0));
    m_session->Line(lineOf(12, 2, 1500, 30));
    if (end == "end") {
        at(2000);
        at(3000);
    } else if (end == "stop") {
        m_session->Stop(TProgramOutcome::Stopped, QStringLiteral("stopped by the user"));
    } else if (end == "hand") {
        m_session->Stop(TProgramOutcome::Hand, QStringLiteral("stopped: the slider was moved"));
    } else if (end == "device-lost") {
        m_session->Stop(TProgramOutcome::DeviceLost, QStringLiteral("stopped: the device went away"));
    } else {
        m_session->Line(lineOf(12, 2, 1500, 95));
    }
    QVERIFY(!m_session->IsRunning());
    QCOMPARE(sent(), bytes);
    QCOMPARE(sentWhenTold, bytes);   // the final byte went out before the end was told
    at(60000);
    QCOMPARE(sent(), bytes);
}

void TestProgramSession::limitTripsWithAndWithoutProgram()
{
    TSafetyLimits limits;
    limits.Channels[chC].Max = 90;
    limits.Channels[chC].HoldMs = 500;
    limits.Channels[chA].Min = 1;
    limits.Channels[chA].HoldMs = 0;
    m_session->SetLimits(limits);
    QSignalSpy tripped(m_session.get(), &TProgramSession::LimitTripped);
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);

    QVERIFY(m_session->Start(programOf("hold 50 60\nhold 99 60\n"), 0));
    QCOMPARE(sent(), QList<int>{50});
    m_session->Line(lineOf(12, 5, 1500, 91));   // beyond, the hold starts
    m_now += 499;
    m_session->Line(lineOf(12, 5, 1500, 92));
    QVERIFY(tripped.isEmpty());
    m_now += 1;
    m_session->Line(lineOf(kNone, kNone, kNone, 93));
    QCOMPARE(tripped.size(), 1);
    QCOMPARE(sent(), (QList<int>{50, 1}));   // the minimum at once
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Limit);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("stopped by a safety limit: C 93 above max 90"));
    QVERIFY(!m_session->IsRunning());
    QVERIFY(m_session->Tripped());
    // nothing runs or trips again until the user has seen it
    QVERIFY(!m_session->Start(programOf("hold 20 1\n"), 1));
    m_session->Line(lineOf(12, 0.5, 1500, 20));
    QCOMPARE(tripped.size(), 1);
    m_session->Acknowledge();
    QVERIFY(!m_session->Tripped());

    // without a program: a reading below a min of hold 0 trips at once, and sends the minimum
    m_session->Line(lineOf(12, 0.5, 1500, 20));
    QCOMPARE(tripped.size(), 2);
    QCOMPARE(tripped[1][0].value<TLimitTrip>().Text, QStringLiteral("A 0.5 below min 1"));
    QCOMPARE(sent(), (QList<int>{50, 1, 1}));
    QCOMPARE(finished.size(), 1);
}

// While a program runs, a limited channel silent for its stale time ends it at the minimum, as a
// trip that needs acknowledging: its limit cannot act. Channels without a limit may be silent.
void TestProgramSession::silentLimitedChannel_data()
{
    QTest::addColumn<int>("staleMs");
    QTest::addColumn<bool>("heardOnce");   // the channel spoke once, 1 s into the program
    QTest::newRow("never heard, 2 s") << int(kDefaultStaleMs) << false;
    QTest::newRow("heard once, then silent") << int(kDefaultStaleMs) << true;
    QTest::newRow("stale_ms 500") << 500 << false;
}

void TestProgramSession::silentLimitedChannel()
{
    QFETCH(int, staleMs);
    QFETCH(bool, heardOnce);
    TSafetyLimits limits;
    limits.Channels[chC].Max = 90;
    limits.Channels[chC].StaleMs = staleMs;
    m_session->SetLimits(limits);
    QSignalSpy tripped(m_session.get(), &TProgramSession::LimitTripped);
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);

    // without a program a silent channel is no fault
    m_now = 100000;
    m_session->Line(lineOf(12, 2, 1500, kNone));
    QVERIFY(tripped.isEmpty());

    const qint64 start = m_now;
    QVERIFY(m_session->Start(programOf("hold 50 600\n"), 0));
    qint64 lastHeard = start;
    if (heardOnce) {
        m_now = start + 1000;
        m_session->Line(lineOf(12, 2, 1500, 30));
        lastHeard = m_now;
    }
    // the other channels speak all along; C does not
    for (m_now = start; m_now < lastHeard + staleMs; m_now += 100) {
        m_session->Line(lineOf(12, 2, 1500, kNone));
        m_session->Tick();
    }
    QVERIFY(tripped.isEmpty());
    QVERIFY(m_session->IsRunning());
    at(lastHeard + staleMs);
    QCOMPARE(tripped.size(), 1);
    const TLimitTrip trip = tripped[0][0].value<TLimitTrip>();
    QCOMPARE(trip.Kind, TLimitTrip::TKind::Unchecked);
    QCOMPARE(trip.Text, QStringLiteral("C limit could not be checked: no C reading for %1 s").arg(staleMs / 1000.0));
    QCOMPARE(sent(), (QList<int>{50, 1}));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Unchecked);
    QCOMPARE(m_session->Results().constLast().Ended, std::optional<TProgramOutcome>(TProgramOutcome::Unchecked));
    QVERIFY(m_session->Tripped());
}

// Limits that leave force (a file changed to hold an error, a multiplier set to 0) end a running
// program at the minimum; without a program they end nothing.
void TestProgramSession::limitsLeaveForce()
{
    QSignalSpy tripped(m_session.get(), &TProgramSession::LimitTripped);
    m_session->LimitsLost(QStringLiteral("Limits not in force: limits.ini:2: neither [section] nor key=value"));
    QVERIFY(tripped.isEmpty());
    QVERIFY(!m_session->Tripped());

    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);
    QVERIFY(m_session->Start(programOf("hold 50 60\n"), 0));
    m_session->LimitsLost(QStringLiteral("Limits not in force: [A] max 8 cannot act: the A multiplier is 0, so every A reading is 0"));
    QCOMPARE(sent(), (QList<int>{50, 1}));
    QCOMPARE(tripped.size(), 1);
    QVERIFY(tripped[0][0].value<TLimitTrip>().Text.contains(QLatin1String("the A multiplier is 0")));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Unchecked);
}

void TestProgramSession::summariesFromLines()
{
    QVERIFY(m_session->Start(programOf("settle 0\nhold 40 2\n"), 0));
    for (int i = 0; i < 4; ++i) {
        m_now += 400;
        m_session->Line(lineOf(12, 2, 1000 + 100 * i, 30));
    }
    const QVector<TStepResult> results = m_session->Results();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].Count, 4);
    QCOMPARE(results[0].Mean[chR].value(), 1150.0);
    QCOMPARE(results[0].PowerMean.value(), 24.0);
}

// The rpm read before the program started is where its first step's response is measured from:
// the session sees every line, not only those of a running program.
void TestProgramSession::firstStepRisesFromTheRpmBefore()
{
    m_session->Line(lineOf(12, 2, 600, 30));
    QVERIFY(m_session->Start(programOf("settle 0\nhold 40 2\n"), 20));
    for (int i = 1; i <= 20; ++i) {
        m_now += 100;
        m_session->Line(lineOf(12, 2, i < 5 ? 600 + 150 * i : 1200, 30));
    }
    const TStepResult step = m_session->Results().constFirst();
    QVERIFY(step.Response.RiseSeconds);
    QVERIFY(step.Response.OvershootPercent);
}

// A trip in the middle of each new kind of step: 1 at once, the program ends as a trip ends it,
// and nothing more is sent however long the clock runs and lines come.
void TestProgramSession::tripDuringNewSteps_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("hold-rpm") << "hold-rpm 1500 60";
    QTest::newRow("sine") << "sine 50 10 2 60";
    QTest::newRow("chirp") << "chirp 50 10 0.1 2 60";
    QTest::newRow("hold until") << "hold 40 60 until C < 10\nhold 60 10";
    QTest::newRow("repeat, second time round") << "repeat 3\nramp 40 0.5\nhold 30 0.5\nend";
    QTest::newRow("profile") << "profile p.csv";
}

void TestProgramSession::tripDuringNewSteps()
{
    QFETCH(QString, program);
    const TProfileReader reader = [](const QString &, QVector<TProfilePoint> *points) {
        *points = {{0, 20}, {500000, 30}, {1000000, 40}, {1500000, 50}, {60000000, 50}};
        return QString();
    };
    const TProgramParse parse = ParseProgram(program, "t", reader);
    QCOMPARE(parse.Error, QString());
    TSafetyLimits limits;
    limits.Channels[chC].Max = 90;
    limits.Channels[chC].HoldMs = 0;
    m_session->SetLimits(limits);
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);

    QVERIFY(m_session->Start(parse.Program, 20));
    for (int i = 0; i < 14; ++i) {
        at(m_now + 100);
        m_session->Line(lineOf(12, 2, 1300, 30));
    }
    QVERIFY(m_session->IsRunning());
    const qsizetype before = m_sent->size();
    m_session->Line(lineOf(12, 2, 1300, 95));
    QCOMPARE(m_sent->size(), before + 1);
    QCOMPARE(m_sent->last().at(0).toInt(), int(kMinSetPoint));
    QCOMPARE(m_sent->last().at(1).value<TSetPointSource>(), TSetPointSource::Trip);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Limit);
    QVERIFY(!m_session->IsRunning());
    QCOMPARE(m_session->Results().last().Ended, std::optional<TProgramOutcome>(TProgramOutcome::Limit));
    for (int i = 0; i < 100; ++i) {
        at(m_now + 500);
        m_session->Line(lineOf(12, 2, 1300, 20));
    }
    QCOMPARE(m_sent->size(), before + 1);
}

// hold-rpm without rpm readings: the minimum, a trip held until acknowledged, a clear reason.
void TestProgramSession::rpmLostEndsAtTheMinimum()
{
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);
    QSignalSpy tripped(m_session.get(), &TProgramSession::LimitTripped);
    QVERIFY(m_session->Start(programOf("hold-rpm 1500 60"), 40));
    for (int i = 0; i < 5; ++i) {
        at(m_now + 100);
        m_session->Line(lineOf(12, 2, 1500, 30));
    }
    const qint64 lastRpm = m_now;
    while (m_session->IsRunning() && m_now < lastRpm + 5000) {
        at(m_now + 100);
        m_session->Line(lineOf(12, 2, kNone, 30));   // the device sends no R
    }
    QVERIFY(!m_session->IsRunning());
    QCOMPARE(m_now, lastRpm + kRpmStaleMs);
    QCOMPARE(m_sent->last().at(0).toInt(), int(kMinSetPoint));
    QCOMPARE(m_sent->last().at(1).value<TSetPointSource>(), TSetPointSource::Trip);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::Unchecked);
    QCOMPARE(finished[0][1].toString(), QStringLiteral("stopped: step 1 could not hold its rpm: no RPM reading for 1 s"));
    QCOMPARE(tripped.size(), 1);
    QVERIFY(m_session->Tripped());
    QVERIFY(!m_session->Start(programOf("hold 20 1"), 1));
}

void TestProgramSession::untilTimedOutInTheSummary()
{
    QVERIFY(m_session->Start(programOf("hold 20 1 until C < 10\nhold 30 5 until C < 40"), 0));
    for (int i = 0; i < 40 && m_session->IsRunning(); ++i) {
        at(m_now + 100);
        m_session->Line(lineOf(12, 2, 600, 30));
    }
    QVERIFY(!m_session->IsRunning());
    const QVector<TStepResult> results = m_session->Results();
    QCOMPARE(results.size(), 2);
    QVERIFY(results[0].TimedOut);
    QCOMPARE(results[0].DurationSeconds(), 1.0);
    QVERIFY(!results[1].TimedOut);
    QCOMPARE(results[1].DurationSeconds(), 2.0);   // met from its start, for the settle time
}

QTEST_GUILESS_MAIN(TestProgramSession)
#include "tst_programsession.moc"
