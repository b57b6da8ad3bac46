// A bench program in action on a clock of the test's: the bytes it sends and when, its steps,
// its end; Stop; the safety limits, which trip whether a program runs or not, send the minimum
// and stop the program, and hold until acknowledged.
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
    void limitTripsWithAndWithoutProgram();
    void summariesFromLines();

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
    QCOMPARE(sent(), (QList<int>{20, 21, 22, 23}));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toString(), QStringLiteral("ended"));
    QVERIFY(!m_session->IsRunning());
    at(9000);
    QCOMPARE(sent().size(), 4);
}

void TestProgramSession::stopSendsNothingMore()
{
    QSignalSpy finished(m_session.get(), &TProgramSession::Finished);
    QVERIFY(m_session->Start(programOf("ramp 30 10\n"), 20));
    at(2000);
    QCOMPARE(sent(), QList<int>{21});
    m_session->Stop(QStringLiteral("stopped by the slider"));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toString(), QStringLiteral("stopped by the slider"));
    at(20000);
    QCOMPARE(sent(), QList<int>{21});
    QVERIFY(!m_session->Start(programOf("bogus\n"), 20));   // a program the core refuses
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
    QCOMPARE(finished[0][0].toString(), QStringLiteral("stopped by a safety limit: C 93 above max 90"));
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

QTEST_GUILESS_MAIN(TestProgramSession)
#include "tst_programsession.moc"
