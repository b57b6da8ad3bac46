// Bench programs and safety limits in the window: a program run from the menu or the command
// line drives the set-point through the slider, marks its steps on the chart and in the
// recording, and writes its step summaries beside the recording; the limits of limits.ini are
// checked on every reading, and a trip sends the minimum, stops a program, shows a banner,
// sounds and holds the slider until the user acknowledges it.
#include "acquisition/Channel.h"
#include "limits/LimitsInForce.h"
#include "limits/SafetyLimits.h"
#include "base/FileWatch.h"
#include "widgets/ClickSound.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "programs/ProgramSession.h"
#include "programs/StepsFile.h"
#include "recording/RecordingFile.h"
#include "recording/StepTimes.h"
#include "windows/FormMain.h"
#include "windows/LimitsDialog.h"
#include "windows/ProgramEditor.h"
#include "windows/StepTable.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {

const QColor kLimitsNotInForce(192, 0, 0);
constexpr int kStepRefreshMs = 1000;

} // namespace

void TFormMain::bindProgramCommands()
{
    connect(ActionRunProgram, &QAction::triggered, this, [this] { guard([this] { chooseAndRunProgram(); }); });
    connect(ActionStopProgram, &QAction::triggered, this,
            [this] { guard([this] { StopProgram(TProgramOutcome::Stopped, tr("stopped by the user")); }); });
    connect(ActionEditProgram, &QAction::triggered, this, [this] { guard([this] { editProgram(); }); });
    connect(ActionStepSummaries, &QAction::triggered, this, [this] { guard([this] { showStepSummaries(); }); });
    connect(ActionLimits, &QAction::triggered, this, [this] { guard([this] { editLimits(); }); });
    m_stepTimer = new QTimer(this);
    m_stepTimer->setInterval(kStepRefreshMs);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { guard([this] { refreshStepSummaries(); }); });
}

void TFormMain::chooseAndRunProgram()
{
    QDir().mkpath(QLatin1String(TProgramEditor::kProgramsFolder));
    const QString path = QFileDialog::getOpenFileName(this, tr("Run a bench program"),
                                                      QLatin1String(TProgramEditor::kProgramsFolder),
                                                      tr("Bench programs (*.txt);;All files (*)"));
    if (!path.isEmpty())
        RunProgramFile(path);
}

void TFormMain::editProgram()
{
    if (!m_programEditor)
        m_programEditor = new TProgramEditor(this);
    m_programEditor->show();
    m_programEditor->raise();
    m_programEditor->activateWindow();
}

void TFormMain::showStepSummaries()
{
    if (!m_stepTable)
        m_stepTable = new TStepTable(this);
    refreshStepSummaries();
    m_stepTable->show();
    m_stepTable->raise();
}

void TFormMain::refreshStepSummaries()
{
    if (m_stepTable)
        m_stepTable->SetResults(m_session->Results(), m_session->Step());
}

// The limits as the dialog leaves them are in force at once.
void TFormMain::editLimits()
{
    TLimitsDialog dialog(this);
    dialog.Load(QLatin1String(kLimitsFileName));
    if (dialog.exec() == QDialog::Accepted)
        LoadLimits();
}

void TFormMain::LoadLimits()
{
    if (!m_limitsWatch) {
        // a file changed on disk is read again at once: the corner never says "in force" of a
        // file that no longer is
        m_limitsWatch = new TFileWatch(QLatin1String(kLimitsFileName), this);
        connect(m_limitsWatch, &TFileWatch::Changed, this, [this] { guard([this] { LoadLimits(); }); });
    }
    const TLimitsInForce judged = JudgeLimits(LoadSafetyLimits(QLatin1String(kLimitsFileName)), ConfigData);
    m_limitsInForce = judged.InForce;
    m_session->SetLimits(judged.Limits);
    if (!judged.InForce)
        m_session->LimitsLost(judged.Message);
    QPalette pal = m_limitsState->palette();
    if (!judged.InForce)
        m_limitsState->setText(tr("Limits NOT in force"));
    else if (judged.Any)
        m_limitsState->setText(tr("Limits: %1").arg(SafetyLimitsSummary(judged.Limits)));
    else
        m_limitsState->setText(tr("No safety limits"));
    pal.setColor(QPalette::WindowText, m_limitsInForce ? palette().color(QPalette::WindowText) : kLimitsNotInForce);
    m_limitsState->setPalette(pal);
    QFont font = m_limitsState->font();
    font.setBold(!m_limitsInForce);
    m_limitsState->setFont(font);
    m_limitsState->setToolTip(judged.Message);
    updateProgramActions();
}

bool TFormMain::ProgramRunning() const
{
    return m_session->IsRunning();
}

bool TFormMain::RunProgramFile(const QString &path)
{
    // the limits as the file holds them now, whatever was seen of it before
    LoadLimits();
    QString refused;
    const TProgramParse parsed = LoadProgram(path);
    if (m_session->IsRunning())
        refused = tr("A program runs already: stop it first.");
    else if (!parsed.Ok)
        refused = parsed.Error;
    else if (!m_limitsInForce)
        refused = m_limitsState->toolTip() + tr("\nPrograms cannot start until %1 is mended.").arg(QLatin1String(kLimitsFileName));
    else if (m_session->Tripped())
        refused = tr("The safety alarm is not acknowledged yet.");
    else if (!CP1->Connected())
        refused = tr("The port is not open: a program needs its device.");
    else if (!StartRecording())
        refused = tr("The recording could not start: %1").arg(m_recording->ErrorText());
    if (!refused.isEmpty()) {
        QMessageBox::warning(this, tr("Bench program"), tr("The program does not run.\n\n%1").arg(refused));
        return false;
    }
    recordingChanged();
    m_recording->AppendEvent(TRecordEvent::Step, (tr("program %1").arg(path)).toStdString());
    // the table shows the steps live while the program runs
    showStepSummaries();
    m_stepTimer->start();
    m_session->Start(parsed.Program, m_lastSetPoint);
    updateProgramActions();
    return true;
}

void TFormMain::StopProgram(TProgramOutcome outcome, const QString &why)
{
    m_session->Stop(outcome, why);
}

// A byte of the program or of a safety trip: sent, recorded, and shown on the slider without
// the slider sending it again.
void TFormMain::sendProgramSetPoint(int setPoint)
{
    if (!sendSetPoint(setPoint))
        return;
    const QSignalBlocker quiet(S1);
    S1->SetPosition(setPoint);
}

void TFormMain::programStepStarted(int step, const QString &command, int setPoint)
{
    m_recording->AppendEvent(TRecordEvent::Step, StepEventText(step, command, setPoint).toStdString());
    P1->AddMarker(QString::number(setPoint));
}

// The steps file beside the recording; a program that did not run to its end is told.
void TFormMain::programFinished(TProgramOutcome outcome, const QString &why)
{
    QString error, steps;
    const bool written =
        WriteStepsFile(m_recording->Path(), m_session->Results(), TStepTimes(m_session->Now()).Text(), &steps, &error);
    m_stepTimer->stop();
    refreshStepSummaries();
    updateProgramActions();
    // a trip is told by the banner; a program that ran to its end by its table
    const bool done = outcome == TProgramOutcome::Done;
    if ((done || m_session->Tripped()) && written)
        return;
    QString text = done ? tr("The bench program ran to its end.") : tr("The bench program %1.").arg(why);
    text += written ? tr("\nStep summaries: %1").arg(steps) : tr("\nThe step summaries could not be written: %1").arg(error);
    showNotice(tr("Bench program"), text);
}

void TFormMain::limitTripped(const TLimitTrip &trip)
{
    m_recording->AppendEvent(TRecordEvent::Limit, trip.Text.toStdString());
    // the banner goes once acknowledged; the mark stays at its moment
    P1->AddMarker(QString(), PlotMarker::Kind::Trip);
    P1->ShowAlarm(tr("SAFETY LIMIT: %1. Set-point %2 sent.").arg(trip.Text).arg(kMinSetPoint));
    PlayAlarm();
    S1->setEnabled(false);
    S1->setToolTip(tr("A safety limit tripped: acknowledge the alarm before the slider sends again."));
    updateProgramActions();
}

void TFormMain::AcknowledgeAlarm()
{
    m_session->Acknowledge();
    P1->HideAlarm();
    S1->setEnabled(true);
    S1->setToolTip(QString());
    updateProgramActions();
}

void TFormMain::updateProgramActions()
{
    const bool running = m_session->IsRunning();
    ActionRunProgram->setEnabled(!running);
    ActionStopProgram->setEnabled(running);
    ActionAcknowledge->setEnabled(m_session->Tripped());
}

// A note that does not hold the window: reception and the chart go on behind it.
void TFormMain::showNotice(const QString &title, const QString &text)
{
    if (!m_notice) {
        m_notice = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok, this);
        m_notice->setObjectName(QStringLiteral("Notice"));
        m_notice->setModal(false);
    }
    m_notice->setWindowTitle(title);
    m_notice->setText(text);
    m_notice->show();
}
