// The bench session alone, without a window, on a real pseudo-terminal and a clock of the test's:
// who may send a set-point and when, each byte told with who sent it; the events every view is
// told, whether a recording runs or not; a lost device ends a program and drops the line it cut;
// energy and charge on the session's clock, started again by Clear Data and a new recording, and
// never integrated across the device's absence.
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "Fixtures.h"
#include "PtyFixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestBenchSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handSetPoint_data();
    void handSetPoint();
    void everyByteSaysWhoSentIt();
    void eventsWithoutRecording();
    void lostDeviceEndsTheProgram();
    void energyOnTheSessionClock();
    void energyNotAcrossADeviceGap();

private:
    void at(qint64 ms)
    {
        m_now = ms;
        m_session->Tick();
    }
    void receive(const QByteArray &bytes)
    {
        QVERIFY(m_device->write(bytes));
        const int before = m_lines;
        QTRY_VERIFY(m_lines > before);
    }

    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<Pty> m_device;
    std::unique_ptr<TBenchSession> m_session;
    qint64 m_now = 1000;
    int m_lines = 0;
};

void TestBenchSession::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        ConfigData.SetChannel(i, TChannelConfig{0, 100, 0, 1.0});
    m_device = std::make_unique<Pty>();
    QVERIFY(QFile::link(m_device->slavePath(), QStringLiteral("COMb")));
    m_session = std::make_unique<TBenchSession>();
    m_now = 1000;
    m_lines = 0;
    m_session->SetClock([this] { return m_now; });
    connect(m_session->Port(), &TComPort::RxChar, m_session.get(), &TBenchSession::Receive);
    connect(m_session.get(), &TBenchSession::LineDecoded, this, [this] { ++m_lines; });
    QCOMPARE(m_session->ApplyConfig().State, TPortOpening::TState::Opened);
}

void TestBenchSession::cleanup()
{
    m_session.reset();
    m_device.reset();
    m_folder.reset();
}

// The hand sends while the port is open and no alarm holds the throttle; 0 and 100 never.
void TestBenchSession::handSetPoint_data()
{
    QTest::addColumn<int>("setPoint");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("sent");
    QTest::newRow("1") << 1 << "open" << true;
    QTest::newRow("99") << 99 << "open" << true;
    QTest::newRow("0, the slider's end") << 0 << "open" << false;
    QTest::newRow("100, the slider's end") << 100 << "open" << false;
    QTest::newRow("port closed") << 40 << "closed" << false;
    QTest::newRow("alarm waiting") << 40 << "tripped" << false;
}

void TestBenchSession::handSetPoint()
{
    QFETCH(int, setPoint);
    QFETCH(QString, state);
    QFETCH(bool, sent);
    if (state == "closed") {
        m_session->Port()->Close();
    } else if (state == "tripped") {
        WriteTestFile("limits.ini", "[C]\nmax=90\nhold_ms=0\n");
        m_session->LoadLimits();
        receive("C00095\r");
        QCOMPARE(m_device->read(), QByteArray("\x01"));   // the trip's minimum
        QVERIFY(m_session->Tripped());
    }
    QSignalSpy told(m_session.get(), &TBenchSession::SetPointSent);
    QCOMPARE(m_session->MoveSetPoint(setPoint), sent);
    QCOMPARE(m_device->read(100), sent ? QByteArray(1, char(setPoint)) : QByteArray());
    QCOMPARE(told.size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(told[0][1].value<TSetPointSource>(), TSetPointSource::Hand);
}

// A program's steps and final byte, a trip's minimum and the hand's value, each told with its
// source; the hand stops the program and nothing more comes of it.
void TestBenchSession::everyByteSaysWhoSentIt()
{
    WriteTestFile("steps.txt", "hold 30 10\nhold 40 10\n");
    QSignalSpy told(m_session.get(), &TBenchSession::SetPointSent);
    QVERIFY(m_session->RunProgram("steps.txt").Started());
    at(11000);
    QVERIFY(m_session->MoveSetPoint(25));
    at(40000);
    WriteTestFile("steps.txt", "hold 50 10\n");
    QVERIFY(m_session->RunProgram("steps.txt").Started());
    m_session->StopProgram(TProgramOutcome::Stopped, QStringLiteral("stopped by the user"));
    WriteTestFile("limits.ini", "[C]\nmax=90\nhold_ms=0\n");
    m_session->LoadLimits();
    receive("C00095\r");
    QCOMPARE(m_device->read(), QByteArray("\x1E\x28\x19\x32\x01\x01"));
    const QList<TSetPointSource> expected = {TSetPointSource::Program, TSetPointSource::Program, TSetPointSource::Hand,
                                             TSetPointSource::Program, TSetPointSource::Program, TSetPointSource::Trip};
    QList<TSetPointSource> sources;
    for (const QList<QVariant> &args : told)
        sources << args[1].value<TSetPointSource>();
    QCOMPARE(sources, expected);
    QCOMPARE(m_session->LastSetPoint(), 1);
}

// What a recording would get is told to every view, recording or not.
void TestBenchSession::eventsWithoutRecording()
{
    QSignalSpy events(m_session.get(), &TBenchSession::Event);
    QVERIFY(m_session->MoveSetPoint(20));
    m_session->ApplyConfig();
    QVERIFY(!m_session->IsRecording());
    QVERIFY(m_session->StartRecording());
    m_session->StopRecording("stopped by the user");
    QList<TRecordEvent> kinds;
    for (const QList<QVariant> &args : events)
        kinds << args[0].value<TRecordEvent>();
    QCOMPARE(kinds, (QList<TRecordEvent>{TRecordEvent::Setpoint, TRecordEvent::Config, TRecordEvent::Start,
                                         TRecordEvent::Stop}));
    QCOMPARE(events.constLast()[1].toByteArray(), QByteArray("stopped by the user"));
}

// Nothing is sent to a device that comes back: its going ends the program, without a final
// byte, and drops the line it cut.
void TestBenchSession::lostDeviceEndsTheProgram()
{
    WriteTestFile("steps.txt", "hold 30 60\n");
    QSignalSpy finished(m_session.get(), &TBenchSession::ProgramFinished);
    QVERIFY(m_session->RunProgram("steps.txt").Started());
    QCOMPARE(m_device->read(), QByteArray("\x1E"));
    QVERIFY(m_device->write("V000"));
    QTRY_COMPARE(RxCount, 4);
    m_device.reset();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<TProgramOutcome>(), TProgramOutcome::DeviceLost);
    QCOMPARE(RxCount, 0);
    QVERIFY(!m_session->ProgramRunning());
    QCOMPARE(m_session->LastSetPoint(), 30);   // no final byte went anywhere
}

// 12 V and 2 A a line at multiplier 1: 24 W, 24 J and 2 A s a second of the session's clock.
void TestBenchSession::energyOnTheSessionClock()
{
    const QByteArray line = "V00012A00002R01000C00030\r";
    at(1000);
    receive(line);
    at(2000);
    receive(line);
    at(4000);
    receive(line);
    // 24 W for 3 s: 72 J; 6 A s
    QCOMPARE(*m_session->Energy().EnergyWh(), 72.0 / 3600);
    QCOMPARE(*m_session->Energy().ChargeMah(), 6 / 3.6);
    QCOMPARE(*m_session->Energy().PowerW(), 24.0);

    m_session->ClearData();
    QVERIFY(!m_session->Energy().EnergyWh());
    QCOMPARE(Stats.Count[chV], 0);
    at(5000);
    receive(line);
    at(6000);
    receive(line);
    QCOMPARE(*m_session->Energy().EnergyWh(), 24.0 / 3600);

    // a recording starts the count again: what it holds is what is counted
    QVERIFY(m_session->StartRecording());
    QVERIFY(!m_session->Energy().EnergyWh());
    at(7000);
    receive(line);
    at(7500);
    receive(line);
    QCOMPARE(*m_session->Energy().EnergyWh(), 12.0 / 3600);
    m_session->StopRecording("stopped by the user");
}

void TestBenchSession::energyNotAcrossADeviceGap()
{
    const QByteArray line = "V00012A00002R01000C00030\r";
    QSignalSpy lost(m_session.get(), &TBenchSession::DeviceLost);
    QSignalSpy back(m_session.get(), &TBenchSession::DeviceBack);
    at(1000);
    receive(line);
    at(2000);
    receive(line);
    m_device.reset();
    QTRY_COMPARE(lost.size(), 1);
    m_device = std::make_unique<Pty>();
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(m_device->slavePath(), QStringLiteral("COMb")));
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 5000);
    at(12000);
    receive(line);
    at(13000);
    receive(line);
    // 24 J before and 24 J after; the 10 s away count nothing
    QCOMPARE(*m_session->Energy().EnergyWh(), 48.0 / 3600);
    QCOMPARE(*m_session->Energy().ChargeMah(), 4 / 3.6);
}

QTEST_GUILESS_MAIN(TestBenchSession)
#include "tst_benchsession.moc"
