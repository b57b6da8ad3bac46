// The recorder without a window.
#include "app/Headless.h"

#include "acquisition/Decoder.h"
#include "acquisition/RxLine.h"
#include "acquisition/Simulation.h"
#include "acquisition/Stats.h"
#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "config/ApplyConfig.h"
#include "config/ConfigData.h"
#include "config/LineSettings.h"
#include "limits/LimitsInForce.h"
#include "limits/SafetyLimits.h"
#include "serial/ComPort.h"
#include "base/FileWatch.h"
#include "programs/ProgramSession.h"
#include "programs/StepsFile.h"
#include "recording/RecordingFile.h"
#include "recording/StepTimes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kStatusIntervalMs = 10000;

class THeadless : public QObject
{
public:
    int Run(const TLaunch &launch);

private:
    void say(const QString &text) const;
    void receive(int count);
    void decodeLine();
    void simulateTick();
    void deviceLost();
    void deviceBack();
    void end(int exitCode, const char *detail);
    void status() const;
    void sendSetPoint(int setPoint);
    void programFinished(TProgramOutcome outcome, const QString &why);
    // limits.ini judged against the configuration; false when not in force
    bool loadLimits();

    TComPort m_port;
    TRecordingFile m_recording;
    QTimer m_statusTimer;
    QTimer m_sampleTimer;
    TRandom m_random;
    qint64 m_lines = 0;
    QDateTime m_awaySince;
    TProgramSession m_session;
    TStepTimes m_stepTimes;   // the session's clock as wall-clock time, for the steps file
    TFileWatch *m_limitsWatch = nullptr;
    bool m_program = false;   // a bench program was asked for: its end ends the recorder
    bool m_ended = false;
    bool m_tripped = false;
};

void THeadless::say(const QString &text) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::fflush(stderr);
}

int THeadless::Run(const TLaunch &launch)
{
    // a program or limits file with an error is refused before anything is opened or sent
    TBenchProgram program;
    m_program = !launch.Program.isEmpty();
    if (m_program) {
        const TProgramParse parsed = LoadProgram(launch.Program);
        if (!parsed.Ok) {
            say(parsed.Error);
            return kExitUsage;
        }
        program = parsed.Program;
    }
    ConfigData.Load(kConfigFileName);
    if (!loadLimits() && m_program)
        return kExitUsage;
    const TAppliedConfig applied = ApplyConfig(ConfigData);
    const bool simulation = ConfigData.Simulation() != 0;
    const QString noConfig = NoConfigText(ConfigData, QFileInfo::exists(QLatin1String(kConfigFileName)), QDir::currentPath());
    if (!noConfig.isEmpty() && !simulation) {
        say(QStringLiteral("cannot open the port: %1").arg(noConfig));
        return kExitFailure;
    }
    if (!applied.OpensPort && !simulation) {
        say(QStringLiteral("%1: no port configured (the port setting begins with 0) and no simulation: "
                           "nothing to record").arg(applied.StatusNoPort));
        return kExitFailure;
    }
    if (applied.OpensPort) {
        ApplyPortSettings(m_port, applied.Port);
        try {
            m_port.Open();
            m_port.ClearBuffer(true, true);
        } catch (const EComPort &) {
            say(QStringLiteral("cannot open the port: %1").arg(m_port.Status()));
            return kExitFailure;
        }
        say(m_port.Status());
    }

    const bool opened = launch.RecordTo.isEmpty()
                            ? m_recording.Open(QLatin1String(kRecordingsFolder), ConfigData)
                            : m_recording.OpenFile(launch.RecordTo, ConfigData);
    if (!opened) {
        say(QStringLiteral("cannot record: %1").arg(m_recording.ErrorText()));
        return kExitFailure;
    }
    if (simulation)
        m_recording.AppendEvent(TRecordEvent::SimulationOn);
    say(QStringLiteral("recording to %1").arg(m_recording.Path()));

    connect(&m_port, &TComPort::RxChar, this, &THeadless::receive);
    connect(&m_port, &TComPort::DeviceLost, this, &THeadless::deviceLost);
    connect(&m_port, &TComPort::DeviceBack, this, &THeadless::deviceBack);
    connect(&m_port, &TComPort::WaitEnded, this, [this] {
        say(QStringLiteral("the device is back but refused: %1").arg(m_port.Status()));
        end(kExitFailure, "device refused");
    });
    connect(&m_recording, &TRecordingFile::Failed, this, [this](const QString &reason) {
        say(QStringLiteral("recording stopped: %1; every row written before is in the file").arg(reason));
        end(kExitFailure, "recording failed");
    });
    QuitOnSignals([this] { end(kExitOk, "signal"); });
    m_limitsWatch = new TFileWatch(QLatin1String(kLimitsFileName), this);
    connect(m_limitsWatch, &TFileWatch::Changed, this, &THeadless::loadLimits);

    m_stepTimes = TStepTimes(m_session.Now());
    connect(&m_session, &TProgramSession::SendSetPoint, this, &THeadless::sendSetPoint);
    connect(&m_session, &TProgramSession::StepStarted, this, [this](int step, const QString &command, int setPoint) {
        const QString text = StepEventText(step, command, setPoint);
        say(text);
        m_recording.AppendEvent(TRecordEvent::Step, text.toStdString());
    });
    connect(&m_session, &TProgramSession::LimitTripped, this, [this](const TLimitTrip &trip) {
        say(QStringLiteral("safety limit: %1; set-point %2 sent").arg(trip.Text).arg(kMinSetPoint));
        m_recording.AppendEvent(TRecordEvent::Limit, trip.Text.toStdString());
        m_tripped = true;   // the program's end, which follows, ends the recorder with 3
    });
    connect(&m_session, &TProgramSession::Finished, this, &THeadless::programFinished);
    if (m_program && !m_session.Start(program, 0)) {
        say(QStringLiteral("%1: the program cannot run: %2").arg(launch.Program, CheckProgram(program)));
        end(kExitUsage, "program refused");
    }

    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &THeadless::status);
    m_statusTimer.start();
    if (simulation) {
        m_sampleTimer.setInterval(applied.SetsInterval ? applied.IntervalMs : kPollingChoices[0].Value);
        connect(&m_sampleTimer, &QTimer::timeout, this, &THeadless::simulateTick);
        m_sampleTimer.start();
    }
    return QCoreApplication::exec();
}

bool THeadless::loadLimits()
{
    const TLimitsLoad load = LoadSafetyLimits(QLatin1String(kLimitsFileName));
    const TLimitsInForce judged = JudgeLimits(load, ConfigData);
    if (load.Status != TLimitsStatus::NoFile || !judged.InForce)
        say(judged.Message);
    m_session.SetLimits(judged.Limits);
    if (!judged.InForce)
        m_session.LimitsLost(judged.Message);
    return judged.InForce;
}

void THeadless::receive(int count)
{
    RxReceive(count, [this](char *buffer, int32_t max) { return m_port.Read(buffer, max); }, [this] { decodeLine(); });
}

void THeadless::decodeLine()
{
    char line[kParseLineSize];
    TDecodedLine decoded;
    TakeAndDecodeLine(line, ConfigData, decoded);
    for (int i = 0; i < decoded.ReadingCount; ++i)
        RecordReading(decoded.Readings[i].Channel, decoded.Readings[i].Value);
    const TLineReadings readings = ReadingsOf(decoded);
    m_recording.AppendLine(line, readings);
    ++m_lines;
    m_session.Line(readings);
}

void THeadless::sendSetPoint(int setPoint)
{
    if (m_port.WriteCh(char(setPoint)) == 1)
        m_recording.AppendSetpoint(setPoint);
}

// Its steps file beside the recording, then the end of the run: 0 when the program ran to its
// end; a limit or a lost device end it otherwise (said where they happen).
void THeadless::programFinished(TProgramOutcome outcome, const QString &why)
{
    say(QStringLiteral("program %1").arg(why));
    QString error, steps;
    if (WriteStepsFile(m_recording.Path(), m_session.Results(), m_stepTimes.Text(), &steps, &error))
        say(QStringLiteral("step summaries in %1").arg(steps));
    else
        say(error);
    if (m_tripped)
        end(kExitLimitTrip, "safety limit");
    else if (outcome == TProgramOutcome::Done)
        end(kExitOk, "program ended");
}

// As the window's sample tick does in simulation mode: one made-up line per channel.
void THeadless::simulateTick()
{
    for (const TSimulatedRow &row : SimulatedRows) {
        RxCount = SimulatedLine(m_random, row, RxLine, kRxLineSize);
        decodeLine();
    }
}

void THeadless::deviceLost()
{
    RxDiscardLine();
    // nothing is sent to a device that comes back: the program is over
    m_session.Stop(TProgramOutcome::DeviceLost, QStringLiteral("stopped: the device went away"));
    if (m_program) {
        say(QStringLiteral("%1: the program cannot go on").arg(m_port.Status()));
        m_recording.AppendEvent(TRecordEvent::DeviceLost, m_port.Status().toStdString());
        end(kExitFailure, "device lost");
        return;
    }
    m_awaySince = QDateTime::currentDateTime();
    say(QStringLiteral("%1; waiting for it").arg(m_port.Status()));
    m_recording.AppendEvent(TRecordEvent::DeviceLost, m_port.Status().toStdString());
    m_port.WaitForDevice();
}

void THeadless::deviceBack()
{
    say(QStringLiteral("%1: back after %2 s").arg(m_port.Status()).arg(m_awaySince.secsTo(QDateTime::currentDateTime())));
    m_recording.AppendEvent(TRecordEvent::DeviceBack, m_port.Status().toStdString());
}

void THeadless::status() const
{
    say(QStringLiteral("%1 lines decoded, %2 rows written, %3").arg(m_lines).arg(m_recording.RowCount()).arg(m_recording.Path()));
}

void THeadless::end(int exitCode, const char *detail)
{
    if (m_ended)
        return;
    m_ended = true;
    // a program stopped here leaves the engine at its final set-point, sent and recorded
    // before the port and the file close
    m_session.Stop(TProgramOutcome::Stopped, QStringLiteral("stopped: the recorder ends"));
    m_port.Close();
    m_recording.Close(detail);
    status();
    QCoreApplication::exit(exitCode);
}

} // namespace

int RunHeadless(const TLaunch &launch)
{
    THeadless headless;
    return headless.Run(launch);
}
