// Bench programs and safety limits in the window: the session runs a program from the menu or
// the command line and checks the limits on every reading; the window marks the steps on the
// chart, shows their summaries, and on a trip shows a banner, sounds and holds the slider until
// the user acknowledges it.
#include "chart/iPlot.h"
#include "limits/SafetyLimits.h"
#include "session/BenchSession.h"
#include "widgets/ClickSound.h"
#include "widgets/iSlider.h"
#include "windows/FormMain.h"
#include "windows/LimitsDialog.h"
#include "windows/ProgramEditor.h"
#include "windows/StepTable.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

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
        m_stepTable->SetResults(m_session->Program()->Results(), m_session->Program()->Step());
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
    m_session->LoadLimits();
}

// The corner of the menu bar: whether limits are in force, and in its tool tip why not.
void TFormMain::showLimits()
{
    const TLimitsInForce &limits = m_session->Limits();
    if (!limits.InForce)
        m_limitsState->setText(tr("Limits NOT in force"));
    else if (limits.Any)
        m_limitsState->setText(tr("Limits: %1").arg(SafetyLimitsSummary(limits.Limits)));
    else
        m_limitsState->setText(tr("No safety limits"));
    QPalette pal = m_limitsState->palette();
    pal.setColor(QPalette::WindowText, limits.InForce ? palette().color(QPalette::WindowText) : kLimitsNotInForce);
    m_limitsState->setPalette(pal);
    QFont font = m_limitsState->font();
    font.setBold(!limits.InForce);
    m_limitsState->setFont(font);
    m_limitsState->setToolTip(limits.Message);
    updateProgramActions();
}

bool TFormMain::ProgramRunning() const
{
    return m_session->ProgramRunning();
}

bool TFormMain::RunProgramFile(const QString &path)
{
    const TProgramStart start = m_session->RunProgram(path);
    if (!start.Started()) {
        QMessageBox::warning(this, tr("Bench program"), tr("The program does not run.\n\n%1").arg(start.Why));
        return false;
    }
    // the table shows the steps live while the program runs
    showStepSummaries();
    m_stepTimer->start();
    updateProgramActions();
    return true;
}

void TFormMain::StopProgram(TProgramOutcome outcome, const QString &why)
{
    m_session->StopProgram(outcome, why);
}

void TFormMain::programStepStarted(int, const QString &, int setPoint)
{
    P1->AddMarker(QString::number(setPoint));
}

// A program that did not run to its end is told, and where its step summaries went.
void TFormMain::programFinished(TProgramOutcome outcome, const QString &why, const QString &stepsFile, const QString &error)
{
    m_stepTimer->stop();
    refreshStepSummaries();
    updateProgramActions();
    // a trip is told by the banner; a program that ran to its end by its table
    const bool done = outcome == TProgramOutcome::Done;
    const bool written = !stepsFile.isEmpty();
    if ((done || m_session->Tripped()) && written)
        return;
    QString text = done ? tr("The bench program ran to its end.") : tr("The bench program %1.").arg(why);
    text += written ? tr("\nStep summaries: %1").arg(stepsFile) : tr("\nThe step summaries could not be written: %1").arg(error);
    showNotice(tr("Bench program"), text);
}

void TFormMain::limitTripped(const TLimitTrip &trip)
{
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
}

void TFormMain::alarmAcknowledged()
{
    P1->HideAlarm();
    S1->setEnabled(true);
    S1->setToolTip(QString());
    updateProgramActions();
}

void TFormMain::updateProgramActions()
{
    const bool running = m_session->ProgramRunning();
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
