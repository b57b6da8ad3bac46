// A bench run published.
#include "sharing/SessionPublisher.h"

#include "config/ConfigData.h"
#include "limits/SafetyLimits.h"
#include "recording/ConfigText.h"
#include "recording/RecordingFile.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"

#include <QFileInfo>

// Publishes the status once on construction, so subscribers get the bench's state before any
// change; every status after that follows a session signal.
TSessionPublisher::TSessionPublisher(TBenchSession &session, const TBrokerSettings &settings, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_publisher(new TBenchPublisher(settings, TPublishTuning(), this))
    , m_bench(settings.Address.Bench)
{
    // Gives ElapsedMs a base while no recording runs; it counts from the publisher's creation.
    m_since.start();
    connect(&m_session, &TBenchSession::LineDecoded, this, &TSessionPublisher::line);
    connect(&m_session, &TBenchSession::Event, this, &TSessionPublisher::event);
    // Connected before the status connection to the same signal below, and Qt calls slots in
    // connection order, so the step summaries go out before the status that no longer names the
    // program.
    connect(&m_session, &TBenchSession::ProgramFinished, this, &TSessionPublisher::steps);
    // whatever the status says may have changed
    for (auto signal : {&TBenchSession::DeviceLost, &TBenchSession::WaitEnded, &TBenchSession::RecordingChanged,
                        &TBenchSession::LimitsChanged, &TBenchSession::AlarmAcknowledged})
        connect(&m_session, signal, this, &TSessionPublisher::status);
    // Each of these signals has its own parameter list, so it cannot share the loop's brace list;
    // the argument-less status slot ignores the arguments.
    connect(&m_session, &TBenchSession::DeviceBack, this, &TSessionPublisher::status);
    connect(&m_session, &TBenchSession::StepStarted, this, &TSessionPublisher::status);
    connect(&m_session, &TBenchSession::LimitTripped, this, &TSessionPublisher::status);
    connect(&m_session, &TBenchSession::ProgramFinished, this, &TSessionPublisher::status);
    // Only a configuration event changes the status; every event is already published by event.
    connect(&m_session, &TBenchSession::Event, this, [this](TRecordEvent e) {
        if (e == TRecordEvent::Config)
            status();
    });
    status();
}

TSessionPublisher::~TSessionPublisher() = default;

template <typename T>
void TSessionPublisher::stamp(T &out)
{
    out.EpochMs = m_clock.WallMs();
    const int64_t second = out.EpochMs / 1000;
    // The UTC offset is asked for at most once per wall-clock second. For example, 1000500 ms and
    // 1000900 ms both fall in second 1000 and share one query. INT64_MIN makes the first call
    // always ask.
    if (second != m_offsetSecond) {
        m_offsetSecond = second;
        m_offset = m_clock.UtcOffsetSeconds(out.EpochMs);
    }
    out.UtcOffsetSeconds = m_offset;
    const TRecordingFile *recording = m_session.Recording();
    out.ElapsedMs = recording->IsRecording() ? recording->ElapsedMs() : m_since.elapsed();
    out.Setpoint = m_session.LastSetPoint();
}

void TSessionPublisher::line()
{
    TBenchLine line;
    stamp(line);
    line.Readings = m_session.Line().Readings;
    m_publisher->Line(line);
}

void TSessionPublisher::event(TRecordEvent kind, const QByteArray &detail)
{
    TBenchEvent event;
    stamp(event);
    event.Event = kind;
    event.Detail = detail;
    m_publisher->Event(event);
}

void TSessionPublisher::status()
{
    TBenchStatus status;
    status.Port = m_session.Applied().Port.Name;
    status.PortOpen = m_session.Port()->Connected();
    status.Simulation = ConfigData.Simulation() != 0;
    status.Config = ConfigText(ConfigData);
    // When no program runs, the program, step and step command stay empty.
    if (m_session.ProgramRunning()) {
        status.Program = QFileInfo(m_session.ProgramFile()).fileName();
        status.Step = m_session.Program()->Step();
        status.StepCommand = m_session.StepCommand();
    }
    const TLimitsInForce &limits = m_session.Limits();
    status.LimitsInForce = limits.InForce;
    // Shows the summary only when limits are in force and at least one is set; otherwise it shows
    // the limits' own message.
    status.Limits = limits.InForce && limits.Any ? SafetyLimitsSummary(limits.Limits) : limits.Message;
    status.Alarm = m_session.AlarmText();
    status.Recording = m_session.IsRecording() ? m_session.Recording()->Path() : QString();
    m_publisher->Status(status);
}

void TSessionPublisher::steps()
{
    TBenchSteps steps;
    steps.Program = QFileInfo(m_session.ProgramFile()).fileName();
    steps.Steps = m_session.Program()->Results();
    steps.Times = TStepTimes(m_session.Program()->Now());
    m_publisher->Steps(steps);
}
