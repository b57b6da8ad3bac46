// The menu bar above the client area: every command of the window with its shortcut. The chart's
// own commands are the same actions as on its tool bar, so a shortcut is never defined twice.
#include "acquisition/EnergyText.h"
#include "chart/PlotToolBar.h"
#include "chart/iPlot.h"
#include "windows/FormMain.h"
#include "windows/ReviewCommands.h"

#include <QAction>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace {

// What the energy read-out is sized for; longer texts are cut at the right.
constexpr const char *kWidestEnergyText = "8888.8 W, 888.888 Wh, 88888.8 mAh";

// Adds one command to the menu. The object name lets the rest of the system find the action by
// that name. The default, an empty key sequence, leaves the command without a shortcut.
QAction *command(QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut = {})
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// Needs P1 and m_session to exist already: the menus reuse P1's tool bar actions, and the closing
// updateProgramActions call asks the session whether a program runs or a limit tripped.
void TFormMain::createMenus()
{
    QMenuBar *bar = menuBar();
    // Hands back the tool bar's own QAction, so the menu entry and the tool button share one
    // shortcut, one checked state and one handler.
    const auto tool = [this](PlotToolBar::Tool t) { return P1->ToolBar()->Action(t); };
    using Tool = PlotToolBar::Tool;

    QMenu *file = bar->addMenu(tr("&File"));
    file->addAction(tool(Tool::Record));
    file->addAction(tool(Tool::SaveData));
    file->addAction(tool(Tool::SavePicture));
    file->addAction(tool(Tool::Copy));
    file->addSeparator();
    ActionSharing = command(file, "ActionSharing", tr("S&haring..."), QKeySequence(tr("Ctrl+Shift+H")));
    ActionWatch = command(file, "ActionWatch", tr("&Watch a bench..."), QKeySequence(tr("Ctrl+Shift+W")));
    ActionFleet = command(file, "ActionFleet", tr("&Benches on a broker..."), QKeySequence(tr("Ctrl+Shift+B")));
    file->addSeparator();
    ActionQuit = command(file, "ActionQuit", tr("&Quit"), QKeySequence(tr("Ctrl+Q")));
    // close() sends a close event, so quitting from the menu passes through closeEvent like
    // closing the window does.
    connect(ActionQuit, &QAction::triggered, this, &QWidget::close);
    AddReviewCommands(this, file);

    QMenu *view = bar->addMenu(tr("&View"));
    // The view commands are listed in tool bar order, each one the chart's own action.
    for (Tool t : {Tool::Lanes, Tool::Fit, Tool::Reset, Tool::Tracking, Tool::ScrollMode, Tool::ZoomMode, Tool::ZoomOut,
                   Tool::ZoomIn, Tool::ZoomBox, Tool::Cursor})
        view->addAction(tool(t));

    QMenu *device = bar->addMenu(tr("&Device"));
    ActionConfig = command(device, "ActionConfig", tr("&Configuration..."), QKeySequence(tr("Ctrl+K")));
    // Runs the same path as the Config button: the dialog first, then ConfigProgram applies the
    // configuration however the dialog closed.
    connect(ActionConfig, &QAction::triggered, this, [this] { guard([this] { FreeButton1Click(); }); });

    QMenu *program = bar->addMenu(tr("&Program"));
    // Run and Stop get their handlers in bindProgramCommands. updateProgramActions enables exactly
    // one of them, depending on whether a program runs.
    ActionRunProgram = command(program, "ActionRunProgram", tr("&Run..."), QKeySequence(tr("Ctrl+P")));
    ActionStopProgram = command(program, "ActionStopProgram", tr("&Stop"), QKeySequence(tr("Ctrl+.")));
    ActionEditProgram = command(program, "ActionEditProgram", tr("&Edit..."), QKeySequence(tr("Ctrl+E")));
    ActionStepSummaries = command(program, "ActionStepSummaries", tr("Step s&ummaries"), QKeySequence(tr("Ctrl+U")));

    QMenu *safety = bar->addMenu(tr("&Safety"));
    ActionLimits = command(safety, "ActionLimits", tr("&Limits..."), QKeySequence(tr("Ctrl+Shift+L")));
    ActionAcknowledge = command(safety, "ActionAcknowledge", tr("&Acknowledge the alarm"), QKeySequence(tr("Ctrl+Shift+A")));
    // This command is enabled only while the session reports a trip (see updateProgramActions).
    connect(ActionAcknowledge, &QAction::triggered, this, [this] { guard([this] { AcknowledgeAlarm(); }); });

    QMenu *help = bar->addMenu(tr("&Help"));
    ActionAbout = command(help, "ActionAbout", tr("&About"), QKeySequence(tr("F1")));
    connect(ActionAbout, &QAction::triggered, this, [this] { guard([this] { showAbout(); }); });

    // the energy drawn, and whether limits are in force (and why not), in sight at all times
    auto *corner = new QWidget(bar);
    auto *row = new QHBoxLayout(corner);
    // With no margins or spacing, the corner is only as wide as its two labels, and each label
    // keeps its own 6-pixel margins.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Starts with the text of a default TEnergyMeter, so the label has its final height before any
    // line arrives.
    m_energyReadout = new QLabel(EnergyText(TEnergyMeter()), corner);
    m_energyReadout->setObjectName(QStringLiteral("EnergyReadout"));
    m_energyReadout->setAccessibleName(tr("Energy"));
    m_energyReadout->setToolTip(tr("Mean power of the last second; energy and charge drawn since the recording "
                                   "started or since Clear Data"));
    m_energyReadout->setContentsMargins(6, 0, 6, 0);
    m_energyReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // a fixed size: a new text repaints the label and lays out nothing, line after line
    const int width = m_energyReadout->fontMetrics().horizontalAdvance(QLatin1String(kWidestEnergyText)) + 12;
    m_energyReadout->setFixedSize(width, m_energyReadout->sizeHint().height());
    row->addWidget(m_energyReadout);
    m_limitsState = new QLabel(corner);
    m_limitsState->setObjectName(QStringLiteral("LimitsState"));
    m_limitsState->setContentsMargins(6, 0, 6, 0);
    row->addWidget(m_limitsState);
    bar->setCornerWidget(corner);
    m_energyTimer = new QTimer(this);
    // With kFramesPerSecond at 10 the interval is 1000 / 10 = 100 ms. Because the timer is
    // single-shot, each start gives at most one refreshEnergy call.
    m_energyTimer->setSingleShot(true);
    m_energyTimer->setInterval(1000 / kFramesPerSecond);
    connect(m_energyTimer, &QTimer::timeout, this, [this] { guard([this] { refreshEnergy(); }); });
    // Fills both corner labels and the program actions once, before any session event arrives.
    refreshEnergy();
    updateProgramActions();
}

void TFormMain::showAbout()
{
    // The version shown is the application's, and the Qt version is the one loaded at run time
    // (qVersion), not the one the code was built against.
    QMessageBox::about(this, tr("About %1").arg(QLatin1String(kCaption)),
                       tr("<b>%1</b> %2<p>Records a model-engine test bench from its serial line: voltage, current, "
                          "rpm and temperature, with bench programs, safety limits and step summaries.</p>"
                          "<p>Licence: GNU General Public License, version 3 or later. The strip chart uses "
                          "QCustomPlot (GPLv3); Qt %3 (LGPLv3).</p>")
                           .arg(QLatin1String(kCaption), QCoreApplication::applicationVersion(),
                                QLatin1String(qVersion())));
}
