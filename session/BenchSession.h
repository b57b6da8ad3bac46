// One bench run, for every view of it: the port and its configuration, waiting for a device that
// went away, the receive path (bytes, lines, readings, statistics), the recording, the bench
// program and the safety limits, the simulation tick, and every set-point sent with who sent it.
// The window and the headless recorder start it, pass the user's commands on and show what it
// reports; neither decodes, records or writes to the port on its own. No widgets.
#pragma once

#include "acquisition/Decoder.h"
#include "acquisition/EnergyMeter.h"
#include "acquisition/SetPoint.h"
#include "acquisition/Simulation.h"
#include "config/ApplyConfig.h"
#include "limits/LimitsInForce.h"
#include "programs/ProgramOutcome.h"
#include "programs/ProgramSession.h"
#include "recording/RecordRow.h"
#include "recording/StepTimes.h"

#include <QDateTime>
#include <QMap>
#include <QObject>

class TComPort;
class TFileWatch;
class TRecordingFile;

// The line decoded last: its text, what it carried, and its readings as recorded.
struct TLineEvent
{
    char Text[kParseLineSize] = {};
    TDecodedLine Decoded{};
    TLineReadings Readings;
};

// What applying the configuration did to the port.
struct TPortOpening
{
    enum class TState { NoPort, Opened, NotOpened };
    TState State = TState::NoPort;
    // Opened: the device opened; NotOpened: why not, or that there is no configuration yet.
    QString Reason;
    bool NoConfig = false;   // a first start without Cfg: Reason says so
    bool Waiting = false;    // a missing device is waited for
};

// Why a program did not start; None when it did.
enum class TProgramRefusal { None, Running, ProgramError, LimitsNotInForce, Tripped, NoDevice, Recording };

struct TProgramStart
{
    TProgramRefusal Refusal = TProgramRefusal::None;
    QString Why;   // for the user, when refused
    bool Started() const { return Refusal == TProgramRefusal::None; }
};

class TBenchSession : public QObject
{
    Q_OBJECT

public:
    explicit TBenchSession(QObject *parent = nullptr);
    ~TBenchSession() override;

    // The port of the run (the window's CP1); its receive event goes to Receive.
    TComPort *Port() const { return m_port; }
    TRecordingFile *Recording() const { return m_recording; }
    TProgramSession *Program() const { return m_program; }

    // The program's clock: the monotonic clock unless a test gives its own (and calls Tick).
    void SetClock(TProgramSession::TClock clock);
    void Tick();

    // Applies ConfigData: the port is closed (which ends any wait) and opened as configured; a
    // missing device is waited for; the configuration (and simulation switched on or off) is
    // recorded; the limits are judged again.
    TPortOpening ApplyConfig();
    const TAppliedConfig &Applied() const { return m_applied; }

    // count bytes wait on the port: each line they end is decoded, counted in the statistics,
    // recorded and checked against the limits, then told by LineDecoded.
    void Receive(int count);
    // The line collected in RxLine is ended: decoded and told as Receive does at a terminator.
    void TakeLine() { decodeLine(); }
    // Simulation: one made-up line per channel, each taken as if received (a line being
    // received is replaced).
    void SimulateTick();
    const TLineEvent &Line() const { return m_line; }

    // Energy and charge drawn since the recording started or since ClearData, and the power of
    // the last second: every line on the program's clock, never integrated across a device gap.
    const TEnergyMeter &Energy() const { return m_energy; }
    // Clear Data: the statistics registers and the energy start again from zero.
    void ClearData();

    // The user's hand: sends setPoint when the port is open and no alarm holds the throttle; a
    // running program ends, the hand's value standing. False when nothing was sent.
    bool MoveSetPoint(int setPoint);
    // The last byte sent to the device, 0 before the first.
    int LastSetPoint() const { return m_lastSetPoint; }

    // Recording: every decoded line and event into a new file in recordings/, or into file.
    // False, with the recording's ErrorText, when it could not start.
    bool StartRecording(const QString &file = QString());
    // Closes it cleanly (synced), with a stop row carrying detail.
    void StopRecording(const char *detail);
    bool IsRecording() const;

    // Loads and starts a bench program, starting a recording when none runs.
    TProgramStart RunProgram(const QString &path);
    void StopProgram(TProgramOutcome outcome, const QString &why);
    bool ProgramRunning() const { return m_program->IsRunning(); }
    // The program that runs, or ran last, as it was given; the running step's text ("hold 40 30").
    QString ProgramFile() const { return m_programFile; }
    QString StepCommand() const { return m_program->IsRunning() ? m_stepCommand : QString(); }

    // limits.ini, read again and judged against ConfigData; read again by itself whenever the
    // file changes on disk. Limits that leave force end a running program.
    const TLimitsInForce &LoadLimits();
    const TLimitsInForce &Limits() const { return m_limits; }
    bool Tripped() const { return m_program->Tripped(); }
    // What tripped, while the alarm waits for the user; "" otherwise.
    QString AlarmText() const { return Tripped() ? m_alarmText : QString(); }
    // The user saw the alarm: the slider and programs may send again.
    void Acknowledge();

    // While the device is away: since when.
    QDateTime AwaySince() const { return m_awaySince; }

    // The run ends (the window closes, the headless recorder ends): a program stops at its final
    // set-point, the recording closes with detail, the port closes.
    void End(const QString &why, const char *detail);

signals:
    void LineDecoded();                                   // Line() holds it
    void SetPointSent(int setPoint, TSetPointSource source);
    void DeviceLost();                                    // the port closed itself; waiting
    void DeviceBack(qint64 awaySeconds);
    void WaitEnded();                                     // the device is back but refused
    void StepStarted(int step, const QString &command, int setPoint);
    void LimitTripped(const TLimitTrip &trip);
    // stepsFile: where the step summaries went, or "" and stepsError why not.
    void ProgramFinished(TProgramOutcome outcome, const QString &why, const QString &stepsFile,
                         const QString &stepsError);
    void RecordingChanged();                              // started or stopped
    void RecordingFailed(const QString &reason);          // stopped by itself; rows before stay
    void LimitsChanged();
    void AlarmAcknowledged();
    // Every event a recording gets, whether one runs or not: for views that keep their own record.
    void Event(TRecordEvent event, const QByteArray &detail);

private:
    void decodeLine();
    void sendSetPoint(int setPoint, TSetPointSource source);
    void appendEvent(TRecordEvent event, const QByteArray &detail = QByteArray());
    void recordConfiguration();
    void deviceLost();
    void deviceBack();
    void recordingFailed(const QString &reason);
    void stepStarted(int step, const QString &command, int setPoint);
    void limitTripped(const TLimitTrip &trip);
    void programFinished(TProgramOutcome outcome, const QString &why);

    TComPort *m_port;
    TRecordingFile *m_recording;
    TProgramSession *m_program;
    TFileWatch *m_limitsWatch = nullptr;
    TAppliedConfig m_applied{};
    TLimitsInForce m_limits;
    TLineEvent m_line;
    TEnergyMeter m_energy;
    TRandom m_random;                     // the simulation's, the same sequence at every run
    int m_lastSetPoint = kNoSetPoint;
    bool m_simulationRecorded = false;    // simulation was on at the last row that says
    QDateTime m_awaySince;
    QMap<qint64, TStepTimes> m_stepClocks;
    QString m_programFile;
    QString m_stepCommand;
    QString m_alarmText;   // per step start (program clock): its wall-clock time
};
