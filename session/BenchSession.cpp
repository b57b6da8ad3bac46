// One bench run.
#include "session/BenchSession.h"

#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "base/FileWatch.h"
#include "config/ConfigData.h"
#include "limits/SafetyLimits.h"
#include "programs/StepsFile.h"
#include "recording/ConfigText.h"
#include "recording/RecordingFile.h"
#include "serial/ComPort.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The port's name and line settings; opening it is the caller's.
void applyPortSettings(TComPort &port, const TPortSettings &settings)
{
    port.SetPort(settings.Name);
    port.SetBaudRate(settings.Speed);
    port.SetParityBits(settings.Parity);
    port.SetDataBits(settings.DataBits);
    port.SetStopBits(settings.StopBits);
}

} // namespace

TBenchSession::TBenchSession(QObject *parent)
    : QObject(parent)
    , m_port(new TComPort(this))
    , m_recording(new TRecordingFile(this))
    , m_program(new TProgramSession(this))
{
    m_port->setObjectName(QStringLiteral("CP1"));
    connect(m_port, &TComPort::DeviceLost, this, &TBenchSession::deviceLost);
    connect(m_port, &TComPort::DeviceBack, this, &TBenchSession::deviceBack);
    connect(m_port, &TComPort::WaitEnded, this, &TBenchSession::WaitEnded);
    connect(m_recording, &TRecordingFile::Failed, this, &TBenchSession::recordingFailed);
    connect(m_program, &TProgramSession::SendSetPoint, this, &TBenchSession::sendSetPoint);
    connect(m_program, &TProgramSession::StepStarted, this, &TBenchSession::stepStarted);
    connect(m_program, &TProgramSession::LimitTripped, this, &TBenchSession::limitTripped);
    connect(m_program, &TProgramSession::Finished, this, &TBenchSession::programFinished);
}

TBenchSession::~TBenchSession() = default;

void TBenchSession::SetClock(TProgramSession::TClock clock)
{
    m_program->SetClock(std::move(clock));
}

void TBenchSession::Tick()
{
    m_program->Tick();
}

TPortOpening TBenchSession::ApplyConfig()
{
    m_applied = ::ApplyConfig(ConfigData);
    // also ends a wait for a lost device: the port named now is the one to open
    m_port->Close();
    TPortOpening opening;
    if (m_applied.OpensPort) {
        applyPortSettings(*m_port, m_applied.Port);
        try {
            m_port->Open();
            m_port->ClearBuffer(true, true);
            opening.State = TPortOpening::TState::Opened;
            opening.Reason = m_port->Status();
        } catch (const EComPort &) {
            opening.State = TPortOpening::TState::NotOpened;
            const QString noConfig =
                NoConfigText(ConfigData, QFileInfo::exists(QLatin1String(kConfigFileName)), QDir::currentPath());
            opening.NoConfig = !noConfig.isEmpty();
            opening.Reason = opening.NoConfig ? noConfig : m_port->Status();
            // a missing device is waited for: it may be plugged in later
            if (m_port->Failure() == TOpenFailure::NoDevice && !opening.NoConfig) {
                m_awaySince = QDateTime::currentDateTime();
                m_port->WaitForDevice();
                opening.Waiting = true;
            }
        }
    }
    recordConfiguration();
    // a multiplier of 0 leaves a limit nothing to act on
    LoadLimits();
    return opening;
}

void TBenchSession::Receive(int count)
{
    RxReceive(count, [this](char *buffer, int32_t max) { return m_port->Read(buffer, max); }, [this] { decodeLine(); });
}

void TBenchSession::SimulateTick()
{
    for (const TSimulatedRow &row : SimulatedRows) {
        RxCount = SimulatedLine(m_random, row, RxLine, kRxLineSize);
        decodeLine();
    }
}

// One line, at its terminator: decoded, counted, recorded, checked; then told.
void TBenchSession::decodeLine()
{
    TakeAndDecodeLine(m_line.Text, ConfigData, m_line.Decoded);
    for (int i = 0; i < m_line.Decoded.ReadingCount; ++i)
        RecordReading(m_line.Decoded.Readings[i].Channel, m_line.Decoded.Readings[i].Value);
    m_line.Readings = ReadingsOf(m_line.Decoded);
    m_energy.AddLine(m_program->Now(), m_line.Readings);
    m_recording->AppendLine(m_line.Text, m_line.Readings);
    m_program->Line(m_line.Readings);   // the safety limits and a running program's summaries
    emit LineDecoded();
}

void TBenchSession::ClearData()
{
    ClearStats();
    m_energy.Clear();
}

bool TBenchSession::MoveSetPoint(int setPoint)
{
    if (!IsSetPoint(setPoint) || !m_port->Connected())
        return false;
    // after a safety trip nothing but the acknowledgement lets the throttle up again
    if (m_program->Tripped())
        return false;
    // the user's hand takes over: the program sends nothing more
    if (m_program->IsRunning())
        StopProgram(TProgramOutcome::Hand, QStringLiteral("stopped: the slider was moved"));
    sendSetPoint(setPoint, TSetPointSource::Hand);
    return true;
}

void TBenchSession::sendSetPoint(int setPoint, TSetPointSource source)
{
    if (m_port->WriteCh(static_cast<char>(setPoint)) != 1)
        return;
    m_lastSetPoint = setPoint;
    m_recording->AppendSetpoint(setPoint);
    emit Event(TRecordEvent::Setpoint, QByteArray());
    emit SetPointSent(setPoint, source);
}

void TBenchSession::appendEvent(TRecordEvent event, const QByteArray &detail)
{
    m_recording->AppendEvent(event, std::string_view(detail.constData(), size_t(detail.size())));
    emit Event(event, detail);
}

bool TBenchSession::StartRecording(const QString &file)
{
    if (IsRecording())
        return true;
    const bool opened = file.isEmpty() ? m_recording->Open(QLatin1String(kRecordingsFolder), ConfigData, m_lastSetPoint)
                                       : m_recording->OpenFile(file, ConfigData, m_lastSetPoint);
    if (!opened)
        return false;
    // what the recording holds is what the energy counts
    m_energy.Clear();
    emit Event(TRecordEvent::Start, ConfigText(ConfigData));
    m_simulationRecorded = ConfigData.Simulation() != 0;
    if (m_simulationRecorded)
        appendEvent(TRecordEvent::SimulationOn);
    emit RecordingChanged();
    return true;
}

void TBenchSession::StopRecording(const char *detail)
{
    if (!m_recording->IsRecording())
        return;
    m_recording->Close(detail);   // a failure is told through Failed
    emit Event(TRecordEvent::Stop, QByteArray(detail));
    emit RecordingChanged();
}

bool TBenchSession::IsRecording() const
{
    return m_recording->IsRecording();
}

void TBenchSession::recordingFailed(const QString &reason)
{
    m_recording->Close();
    emit RecordingChanged();
    emit RecordingFailed(reason);
}

// The configuration as applied, and simulation switched on or off, as rows.
void TBenchSession::recordConfiguration()
{
    m_recording->AppendConfig(ConfigData);
    emit Event(TRecordEvent::Config, ConfigText(ConfigData));
    const bool simulation = ConfigData.Simulation() != 0;
    if (simulation != m_simulationRecorded && m_recording->IsRecording())
        appendEvent(simulation ? TRecordEvent::SimulationOn : TRecordEvent::SimulationOff);
    if (m_recording->IsRecording())
        m_simulationRecorded = simulation;
}

TProgramStart TBenchSession::RunProgram(const QString &path)
{
    // the limits as the file holds them now, whatever was seen of it before
    LoadLimits();
    TProgramStart start;
    const TProgramParse parsed = LoadProgram(path);
    if (m_program->IsRunning()) {
        start = {TProgramRefusal::Running, tr("A program runs already: stop it first.")};
    } else if (!parsed.Ok) {
        start = {TProgramRefusal::ProgramError, parsed.Error};
    } else if (!m_limits.InForce) {
        start = {TProgramRefusal::LimitsNotInForce,
                 m_limits.Message + tr("\nPrograms cannot start until %1 is mended.").arg(QLatin1String(kLimitsFileName))};
    } else if (m_program->Tripped()) {
        start = {TProgramRefusal::Tripped, tr("The safety alarm is not acknowledged yet.")};
    } else if (!m_port->Connected()) {
        start = {TProgramRefusal::NoDevice, tr("The port is not open: a program needs its device.")};
    } else if (!StartRecording()) {
        start = {TProgramRefusal::Recording, tr("The recording could not start: %1").arg(m_recording->ErrorText())};
    }
    if (!start.Started())
        return start;
    appendEvent(TRecordEvent::Step, tr("program %1").arg(path).toUtf8());
    m_stepClocks.clear();
    m_programFile = path;
    if (!m_program->Start(parsed.Program, m_lastSetPoint))
        start = {TProgramRefusal::ProgramError, CheckProgram(parsed.Program)};
    return start;
}

void TBenchSession::StopProgram(TProgramOutcome outcome, const QString &why)
{
    m_program->Stop(outcome, why);
}

void TBenchSession::stepStarted(int step, const QString &command, int setPoint)
{
    // the step's start as the wall clock says it now, as its row in the recording says it
    const qint64 now = m_program->Now();
    const QVector<TStepResult> results = m_program->Results();
    m_stepClocks.insert(results.isEmpty() ? now : results.constLast().Start, TStepTimes(now));
    m_stepCommand = command;
    appendEvent(TRecordEvent::Step, StepEventText(step, command, setPoint).toUtf8());
    emit StepStarted(step, command, setPoint);
}

void TBenchSession::limitTripped(const TLimitTrip &trip)
{
    m_alarmText = trip.Text;
    appendEvent(TRecordEvent::Limit, trip.Text.toUtf8());
    emit LimitTripped(trip);
}

void TBenchSession::programFinished(TProgramOutcome outcome, const QString &why)
{
    QString error, steps;
    const QMap<qint64, TStepTimes> clocks = m_stepClocks;
    const auto startText = [clocks](qint64 ms) {
        auto at = clocks.upperBound(ms);
        if (at != clocks.begin())
            --at;
        return at == clocks.end() ? TStepTimes(ms).TextAt(ms) : at.value().TextAt(ms);
    };
    WriteStepsFile(m_recording->Path(), m_program->Results(), startText, &steps, &error);
    emit ProgramFinished(outcome, why, steps, error);
}

const TLimitsInForce &TBenchSession::LoadLimits()
{
    if (!m_limitsWatch) {
        // a file changed on disk is read again at once: "in force" is never said of a file that
        // no longer is
        m_limitsWatch = new TFileWatch(QLatin1String(kLimitsFileName), this);
        connect(m_limitsWatch, &TFileWatch::Changed, this, &TBenchSession::LoadLimits);
    }
    m_limits = JudgeLimits(LoadSafetyLimits(QLatin1String(kLimitsFileName)), ConfigData);
    m_program->SetLimits(m_limits.Limits);
    if (!m_limits.InForce)
        m_program->LimitsLost(m_limits.Message);
    emit LimitsChanged();
    return m_limits;
}

void TBenchSession::Acknowledge()
{
    m_program->Acknowledge();
    emit AlarmAcknowledged();
}

// Nothing is sent to a device that comes back: a running program is over. The line it was
// cutting is dropped here, before anything of the device that comes back could join it.
void TBenchSession::deviceLost()
{
    RxDiscardLine();
    m_energy.Break();
    StopProgram(TProgramOutcome::DeviceLost, QStringLiteral("stopped: the device went away"));
    m_awaySince = QDateTime::currentDateTime();
    appendEvent(TRecordEvent::DeviceLost, m_port->Status().toUtf8());
    m_port->WaitForDevice();
    emit DeviceLost();
}

void TBenchSession::deviceBack()
{
    appendEvent(TRecordEvent::DeviceBack, m_port->Status().toUtf8());
    emit DeviceBack(m_awaySince.secsTo(QDateTime::currentDateTime()));
}

void TBenchSession::End(const QString &why, const char *detail)
{
    // a program stopped here leaves the engine at its final set-point, sent and recorded
    // before the port and the file close
    StopProgram(TProgramOutcome::Stopped, why);
    StopRecording(detail);
    m_port->Close();
}
