// The main window: the strip chart, the needle meters with their enable boxes, the statistics
// panel, the buttons, the channel chooser, the set-point slider and the status bar. It owns its
// controls and the serial port and binds each handler to its event.
#pragma once

#include "acquisition/Channel.h"
#include "acquisition/SetPoint.h"
#include "config/ApplyConfig.h"
#include "base/ApplicationTitle.h"
#include "widgets/Guard.h"
#include "programs/ProgramOutcome.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>
#include <QMainWindow>

class QAction;
class QLabel;
class QMessageBox;
class TBenchSession;
class TProgramEditor;
class TStepTable;
class TSessionPublisher;
struct TLinkStatus;
struct TLimitTrip;
class QScrollArea;
class QTimer;
class TRecordingFile;
class TComboBox;
class TComPort;
class TFreeButton;
class TiPlot;
class TiSlider;
class TPCheck;
class TStatusBar;
class TVrMatrix;
class TVrMeter;

class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *kCaption = kApplicationTitle;
    static constexpr int kClientWidth = 792;
    static constexpr int kClientHeight = 573;
    static constexpr int kFirstDelayMs = 500;    // start-up: before the configuration is applied
    static constexpr int kSecondDelayMs = 2500;  // start-up: before the sample timer starts

    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    // The controls, by the names the rest of the system uses for them.
    TiPlot *P1;
    TVrMeter *VMA, *VMV, *VMR, *VMC;
    TPCheck *PChA, *PChV, *PChR, *PChC;
    TVrMatrix *VMUnits, *VMMax, *VMMin, *VMCurrent, *VMAve;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    TFreeButton *FBClearD, *FBClearG, *FreeButton1;
    TComboBox *CB1;
    TiSlider *S1;
    TStatusBar *SB1;
    QTimer *TimerPolling, *TimerSleep;
    TComPort *CP1;

    // The window shown while FormShow runs; program entry sets it.
    void SetSplash(QWidget *splash) { m_splash = splash; }
    // The first showing of the window: runs FormShow, then shows the window centred on the
    // screen, also when the start-up stopped on an error.
    void ShowFirst();
    // Start-up behind the splash.
    void FormShow();
    // Closes the port when the window closes.
    void FormClose();
    // Returns after at least ms milliseconds, handling every event meanwhile.
    void SleepProcess(int ms);
    void TimerSleepTimer();
    // Brings the port, the meter ranges and the sample interval in line with ConfigData.
    void ConfigProgram();

    // Receive event of CP1: count bytes are waiting; the session decodes the lines they end.
    void CP1RxChar(int count);
    // CP1 closed itself because its device went away; the session waits for it.
    void CP1DeviceLost();
    // The device waited for is there again and CP1 is open.
    void CP1DeviceBack(qint64 awaySeconds);
    // The device waited for is there but refused: waiting is over.
    void CP1WaitEnded();
    // Shows what the line the session decoded last carried.
    void Parse();
    // Shows the chosen channel's statistics on the read-outs.
    void Display();

    // Sample tick: records the enabled channels on the chart, or in simulation mode makes up
    // and decodes one line per channel.
    void TimerPollingTimer();
    void FBClearGClick();
    void FBClearDClick();
    // Sends the slider's position, 1 to 99, to the device as one byte.
    void S1PositionChange();
    // Opens the configuration dialog, then applies the configuration however it closed.
    void FreeButton1Click();

    // Recording: every decoded line and every event into a new CSV file, in the program's
    // recordings/ folder under a name of its start time, or into file. On failure the user is
    // told why, without a box that stops the window; false then.
    bool StartRecording(const QString &file = QString());
    // Closes the recording cleanly (synced), with a stop row saying why.
    void StopRecording(const char *detail);
    bool IsRecording() const;
    TRecordingFile *Recording() const;
    // Asked for on the command line: record as soon as the window is up.
    void SetRecordAtStart(const QString &file) { m_recordAtStart = true; m_recordAtStartFile = file; }
    // The chart's points as CSV (time,V,A,RPM,C), written whole or not at all.
    bool SaveChartData(const QString &path, QString *error) const;

    // Bench programs. RunProgramFile loads and starts one (a box says why when it cannot: the
    // file, the limits, an alarm not acknowledged, no device); StopProgram ends it at once.
    bool RunProgramFile(const QString &path);
    void StopProgram(TProgramOutcome outcome, const QString &why);
    bool ProgramRunning() const;
    // The bench run this window shows and commands.
    TBenchSession *Session() const { return m_session; }
    // Asked for on the command line: run this program once the window is up.
    void SetProgramAtStart(const QString &path) { m_programAtStart = path; }
    // Reads limits.ini again (the session judges it against the configuration in force; limits
    // that leave force end a running program) and shows whether limits are in force, and why not.
    void LoadLimits();
    // The user saw the safety alarm: the slider sends again.
    void AcknowledgeAlarm();

    // The menu bar's commands, by object name; the chart's tool bar commands are in it too.
    QAction *ActionRunProgram, *ActionStopProgram, *ActionEditProgram, *ActionStepSummaries;
    QAction *ActionLimits, *ActionAcknowledge, *ActionConfig, *ActionQuit, *ActionAbout;

    // Publishing the run to a broker (see SharingDialog.h): as publish.ini says, or to url when
    // the command line gave one (the file still gives the password and CA file). StartPublishing
    // runs at start-up and after the Sharing dialog, replacing a publisher that runs.
    void SetPublishAtStart(const QString &url) { m_publishUrl = url; }
    void StartPublishing();
    TSessionPublisher *Publisher() const { return m_publisher; }
    // File > Sharing...: edits publish.ini; OK publishes anew.
    void EditSharing();
    // The panel right of SB1: "MQTT" while publishing, where to and how in its tool tip.
    TStatusBar *SBShare;
    QAction *ActionSharing, *ActionWatch, *ActionFleet;

    // The window's size, position and chart view as the user left them (the user's settings,
    // not Cfg).
    void RestoreView();
    void SaveView() const;

    // A channel's controls, by the window's channel table.
    TVrMeter *Meter(TChannel channel) const;
    TPCheck *EnableBox(TChannel channel) const;

    // At most this many repaints of the window a second: a device line every few milliseconds
    // moves meters, read-outs and panels far faster than anyone can read them.
    static constexpr int kFramesPerSecond = 10;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void createControls(QWidget *canvas);
    void createChannelControls(QWidget *canvas);
    void bindHandlers();
    void bindSession();
    void applyMeterRanges(const TAppliedConfig &applied);
    void applySampleInterval(const TAppliedConfig &applied);
    void showPortStatus(const QString &text, const QString &toolTip);
    QString waitingTip() const;
    void showReadingsOld(bool old);
    // The energy read-out follows within a frame: lines may come far faster than it can be read.
    void showEnergy();
    void refreshEnergy();
    void recordingFailed(const QString &reason);
    void showRecordingNotice(const QString &reason);
    void recordingChanged();
    void stopRecordingByHand();
    void createMenus();
    void bindChartTools();
    void applyChartRanges(const TAppliedConfig &applied);
    void saveDataAs();
    void savePictureAs();
    // A byte went to the device: the slider shows a program's or a trip's, and no longer waits
    // for a first set-point.
    void setPointSent(int setPoint, TSetPointSource source);
    void programStepStarted(int step, const QString &command, int setPoint);
    void programFinished(TProgramOutcome outcome, const QString &why, const QString &stepsFile, const QString &error);
    void limitTripped(const TLimitTrip &trip);
    void showLimits();
    void alarmAcknowledged();
    void updateProgramActions();
    void showNotice(const QString &title, const QString &text);
    void showAbout();
    void bindProgramCommands();
    void chooseAndRunProgram();
    void editProgram();
    void showStepSummaries();
    void refreshStepSummaries();
    void editLimits();
    void bindSharing();
    void showSharing();
    void sharingLinkChanged(const TLinkStatus &link);

    // Runs a handler inside the guard that reports an escaping error and goes on.
    template <typename Handler>
    void guard(Handler &&handler);

    QScrollArea *m_scroll;
    QWidget *m_splash = nullptr;
    bool m_readingsOld = false;   // the device went away and no line has come since
    bool m_recordAtStart = false;
    QString m_recordAtStartFile;
    QMessageBox *m_recordingNotice = nullptr;
    QMessageBox *m_notice = nullptr;
    TBenchSession *m_session;
    QLabel *m_limitsState;               // the menu bar's corner: limits in force, or why not
    QLabel *m_energyReadout;             // beside it: power, energy and charge of the session
    QTimer *m_energyTimer;
    QString m_programAtStart;
    QTimer *m_recordTipTimer;
    TProgramEditor *m_programEditor = nullptr;
    TStepTable *m_stepTable = nullptr;
    QTimer *m_stepTimer;
    QElapsedTimer m_lastFrame;
    QTimer *m_frameTimer;
    QString m_publishUrl;
    TSessionPublisher *m_publisher = nullptr;
    QString m_sharingError;
    QTime m_notConnectedSince;
    QString m_sharingWhere;
    bool m_sharingConnected = false;
    QTimer *m_sharingTimer;
};

template <typename Handler>
void TFormMain::guard(Handler &&handler)
{
    Guarded(QLatin1String(kCaption), std::forward<Handler>(handler));
}

extern TFormMain *FormMain;
// Set by the tick of TimerSleep; SleepProcess waits for it.
extern bool SleepDone;
