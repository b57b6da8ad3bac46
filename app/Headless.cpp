// The recorder without a window: a view of the bench session that says on standard error what
// happens, and ends the run with its outcome.
#include "app/Headless.h"

#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "acquisition/EnergyText.h"
#include "config/ConfigData.h"
#include "config/LineSettings.h"
#include "limits/SafetyLimits.h"
#include "recording/RecordingFile.h"
#include "serial/ComPort.h"
#include "session/BenchSession.h"
#include "sharing/SessionPublisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <memory>

#include <cstdio>

namespace {

// One status line every 10000 ms, which is ten seconds.
constexpr int kStatusIntervalMs = 10000;

// Run sets everything up in a fixed order and then runs the event loop. Every later way out goes
// through end, which closes the session and gives the exit code to the loop.
class THeadless : public QObject
{
public:
    int Run(const TLaunch &launch);

private:
    void say(const QString &text) const;
    bool openPort();
    // Publishing as --publish or publish.ini says; false when --publish cannot be used.
    bool startPublishing(const QString &url);
    void bindSession();
    void deviceLost();
    void programFinished(TProgramOutcome outcome, const QString &why, const QString &stepsFile, const QString &error);
    void limitsChanged() const;
    void end(int exitCode, const char *detail);
    void status() const;

    // Members are destroyed in reverse order of declaration, so m_publisher, which is built on
    // m_session, goes before the session does.
    TBenchSession m_session;
    std::unique_ptr<TSessionPublisher> m_publisher;
    QTimer m_statusTimer;
    QTimer m_sampleTimer;
    // Counts LineDecoded signals; the status line reports the number.
    qint64 m_lines = 0;
    bool m_program = false;   // a bench program was asked for: its end ends the recorder
    // Set by the first call to end, so a later signal or event cannot change the exit code already
    // chosen.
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
    m_program = !launch.Program.isEmpty();
    // The program file is parsed before Cfg is loaded, so a broken program exits with kExitUsage
    // before any port is touched.
    if (m_program) {
        const TProgramParse parsed = LoadProgram(launch.Program);
        if (!parsed.Ok) {
            say(parsed.Error);
            return kExitUsage;
        }
    }
    ConfigData.Load(kConfigFileName);
    // Publishing is set up before the limits and the port, so a bad --publish fails as a usage
    // error before anything is opened.
    if (!startPublishing(launch.Publish))
        return kExitUsage;
    const TLimitsInForce &limits = m_session.LoadLimits();
    limitsChanged();
    // Limits that are not in force stop the run only when a program would be sent; plain recording
    // goes on without them.
    if (!limits.InForce && m_program)
        return kExitUsage;
    if (!openPort())
        return kExitFailure;

    if (!m_session.StartRecording(launch.RecordTo)) {
        say(QStringLiteral("cannot record: %1").arg(m_session.Recording()->ErrorText()));
        return kExitFailure;
    }
    say(QStringLiteral("recording to %1").arg(m_session.Recording()->Path()));
    bindSession();
    // The signal handler is installed after bindSession, so a signal ends the run with exit 0
    // through the same end as every other path.
    QuitOnSignals([this] { end(kExitOk, "signal"); });

    if (m_program) {
        const TProgramStart start = m_session.RunProgram(launch.Program);
        if (!start.Started()) {
            say(QStringLiteral("%1: the program cannot run: %2").arg(launch.Program, start.Why));
            // A refused program maps to an exit code. ProgramError and LimitsNotInForce count as
            // usage errors; any other refusal counts as a failure.
            const bool usage = start.Refusal == TProgramRefusal::ProgramError || start.Refusal == TProgramRefusal::LimitsNotInForce;
            end(usage ? kExitUsage : kExitFailure, "program refused");
        }
    }

    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &THeadless::status);
    m_statusTimer.start();
    if (ConfigData.Simulation() != 0) {
        const TAppliedConfig &applied = m_session.Applied();
        // In simulation, ticks come at the configured interval when Cfg sets one. Otherwise they
        // come at the first polling choice.
        m_sampleTimer.setInterval(applied.SetsInterval ? applied.IntervalMs : kPollingChoices[0].Value);
        connect(&m_sampleTimer, &QTimer::timeout, &m_session, &TBenchSession::SimulateTick);
        m_sampleTimer.start();
    }
    return QCoreApplication::exec();
}

bool THeadless::startPublishing(const QString &url)
{
    const TPublishSettings settings = LoadPublishSettings(QDir::currentPath(), url);
    if (settings.State == TSettingsState::Error) {
        say(settings.Error);
        // asked for on the command line, it must work; from the file alone, the run goes on
        return url.isEmpty();
    }
    // With no publisher made, m_publisher stays null, and status leaves out the "published" part.
    if (settings.State == TSettingsState::Missing || (!settings.Enabled && url.isEmpty()))
        return true;
    m_publisher = std::make_unique<TSessionPublisher>(m_session, settings.Broker);
    const QString where = settings.Broker.Address.Text();
    say(QStringLiteral("publishing to %1").arg(where));
    connect(m_publisher->Publisher(), &TBenchPublisher::LinkChanged, this,
            [this](const TLinkStatus &link) { say(QStringLiteral("publishing: %1").arg(link.Text)); });
    return true;
}

// The port as Cfg says, or simulation: false, said why, when there is nothing to record.
bool THeadless::openPort()
{
    const TPortOpening opening = m_session.ApplyConfig();
    switch (opening.State) {
    case TPortOpening::TState::NoPort:
        // A missing port is acceptable only in simulation, where SimulateTick supplies the lines.
        if (ConfigData.Simulation() != 0)
            return true;
        say(QStringLiteral("%1: no port configured (the port setting begins with 0) and no simulation: "
                           "nothing to record").arg(m_session.Applied().StatusNoPort));
        return false;
    case TPortOpening::TState::NotOpened:
        say(QStringLiteral("cannot open the port: %1").arg(opening.Reason));
        return false;
    case TPortOpening::TState::Opened:
        say(opening.Reason);
        return true;
    }
    // This is reached only for a State value outside the three cases above.
    return false;
}

void THeadless::bindSession()
{
    // Bytes from the port go straight into the session's decoder; LineDecoded then feeds m_lines.
    connect(m_session.Port(), &TComPort::RxChar, &m_session, &TBenchSession::Receive);
    connect(&m_session, &TBenchSession::LineDecoded, this, [this] { ++m_lines; });
    connect(&m_session, &TBenchSession::DeviceLost, this, &THeadless::deviceLost);
    connect(&m_session, &TBenchSession::DeviceBack, this, [this](qint64 away) {
        say(QStringLiteral("%1: back after %2 s").arg(m_session.Port()->Status()).arg(away));
    });
    connect(&m_session, &TBenchSession::WaitEnded, this, [this] {
        say(QStringLiteral("the device is back but refused: %1").arg(m_session.Port()->Status()));
        end(kExitFailure, "device refused");
    });
    connect(&m_session, &TBenchSession::RecordingFailed, this, [this](const QString &reason) {
        say(QStringLiteral("recording stopped: %1; every row written before is in the file").arg(reason));
        end(kExitFailure, "recording failed");
    });
    connect(&m_session, &TBenchSession::StepStarted, this, [this](int step, const QString &command, int setPoint) {
        say(StepEventText(step, command, setPoint));
    });
    connect(&m_session, &TBenchSession::LimitTripped, this, [this](const TLimitTrip &trip) {
        say(QStringLiteral("safety limit: %1; set-point %2 sent").arg(trip.Text).arg(kMinSetPoint));
        m_tripped = true;   // the program's end, which follows, ends the recorder with 3
    });
    connect(&m_session, &TBenchSession::ProgramFinished, this, &THeadless::programFinished);
    connect(&m_session, &TBenchSession::LimitsChanged, this, &THeadless::limitsChanged);
}

void THeadless::limitsChanged() const
{
    const TLimitsInForce &limits = m_session.Limits();
    // The message stays silent only in the ordinary case: no limits, in force, and a message
    // starting "No limits". Every other state, including limits that were refused, is printed.
    if (limits.Any || !limits.InForce || !limits.Message.startsWith(QLatin1String("No limits")))
        say(limits.Message);
}

// The session has stopped a running program and waits for the device.
void THeadless::deviceLost()
{
    // A lost device ends a programmed run at once. A plain recording only says so and waits, and
    // DeviceBack or WaitEnded report how the wait ends.
    if (m_program) {
        say(QStringLiteral("%1: the program cannot go on").arg(m_session.Port()->Status()));
        end(kExitFailure, "device lost");
        return;
    }
    say(QStringLiteral("%1; waiting for it").arg(m_session.Port()->Status()));
}

// Where the steps went, then the end of the run: 0 when the program ran to its end; a limit or a
// lost device end it otherwise (said where they happen).
void THeadless::programFinished(TProgramOutcome outcome, const QString &why, const QString &stepsFile,
                                const QString &error)
{
    say(QStringLiteral("program %1").arg(why));
    say(stepsFile.isEmpty() ? error : QStringLiteral("step summaries in %1").arg(stepsFile));
    // A trip wins over the outcome. An outcome other than Done, with no trip, does not end the run
    // here.
    if (m_tripped)
        end(kExitLimitTrip, "safety limit");
    else if (outcome == TProgramOutcome::Done)
        end(kExitOk, "program ended");
}

void THeadless::status() const
{
    // Stays empty without a publisher, so the %5 slot adds nothing.
    QString published;
    if (m_publisher) {
        const TPublisherCounts counts = m_publisher->Publisher()->Counts();
        published = QStringLiteral("; published %1 lines, %2 dropped, %3 events waiting")
                        .arg(counts.LinesSent)
                        .arg(counts.LinesDropped)
                        .arg(counts.EventsWaiting);
    }
    // The last arg call fills %3, %4 and %5 together. %5 follows %4 with no separator because
    // published starts with "; ".
    say(QStringLiteral("%1 lines decoded, %2 rows written, %3; %4%5")
            .arg(m_lines)
            .arg(m_session.Recording()->RowCount())
            .arg(m_session.Recording()->Path(), EnergyText(m_session.Energy()), published));
}

void THeadless::end(int exitCode, const char *detail)
{
    // The first caller's exit code holds. For example, a SIGTERM that arrives after "device lost"
    // changes nothing.
    if (m_ended)
        return;
    m_ended = true;
    // The session is ended first, so the final status line shows the closing counts. Only then is
    // the publisher released.
    m_session.End(QStringLiteral("stopped: the recorder ends"), detail);
    status();
    m_publisher.reset();   // the events still waiting go out, then the status says offline
    QCoreApplication::exit(exitCode);
}

} // namespace

// THeadless lives on the stack and is destroyed after exec returns, which releases the session and
// timers.
int RunHeadless(const TLaunch &launch)
{
    THeadless headless;
    return headless.Run(launch);
}
