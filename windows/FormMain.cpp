// The main window: composition of the controls and the binding of each handler to its event.
#include "windows/FormMain.h"
#include "windows/ReadOutLooks.h"

#include "widgets/ComboBox.h"
#include "serial/ComPort.h"
#include "widgets/FormFont.h"
#include "widgets/FreeButton.h"
#include "widgets/Guard.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "session/BenchSession.h"
#include "sharing/SessionPublisher.h"
#include "windows/CanvasLayout.h"
#include "windows/ChannelWidgets.h"
#include "windows/MenuShortcuts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormMain *FormMain = nullptr;

namespace {

constexpr int kCanvasHeight = TFormMain::kClientHeight - TStatusBar::kHeight;
constexpr int kTimerPollingInterval = 500;   // ms, until the configuration sets it
constexpr int kSharePanelWidth = 60;
const QColor kButtonBack(212, 208, 200);
const QColor kButtonBody(0x00, 0x80, 0x80);  // teal

// The meters start at 380, just below the chart, which ends at 4 + 373 = 377; the enable boxes
// start at 480, just below the 97-high meters, which end at 477.
constexpr int kMeterTop = 380;
constexpr QSize kMeterSize(160, 97);
constexpr int kEnableBoxTop = 480;
constexpr QSize kEnableBoxSize(97, 19);

// where the read-outs stand; their look is kReadOutLooks
struct MatrixPlace { const char *name; int top; };
struct LabelPlace { const char *name; int top; const char *text; };

// Indexed in read-out order, the same order as kReadOutLooks; tops step by 32, so each 30-high
// matrix leaves a 2-pixel gap above the next.
const MatrixPlace kMatrices[kReadOutCount] = {
    {"VMUnits", 388}, {"VMMax", 420}, {"VMMin", 452}, {"VMCurrent", 484}, {"VMAve", 516},
};
// Same order as kMatrices: each label stands 8 pixels below its matrix's top (396 against 388), in
// a column at x 120, just right of the matrices, which end at 4 + 114 = 118.
const LabelPlace kLabels[] = {
    {"Label4", 396, "Units"}, {"Label3", 428, "Max"}, {"Label1", 460, "Min"},
    {"Label2", 492, "Curr"}, {"Label5", 524, "Ave"},
};
// Seven texts and names, one per SB1 panel; the constructor's loop indexes them up to
// SB1->PanelCount(), so the bar must not report more than seven panels.
const QList<int> kPanelWidths = {200, 60, 60, 60, 60, 60};
const char *const kPanelTexts[] = {"...", "0", "1", "2", "3", "4", ""};
const char *const kPanelNames[] = {"Port", "V packet", "A packet", "R packet", "C packet", "P packet", "Line"};


// Every button stands in the bottom row at top 506, 99 by 45; the picture comes as an int and is
// cast back to TFreeButton::TPicture, so it must be one of that enum's values.
TFreeButton *makeButton(QWidget *parent, const char *name, int left, const QString &caption,
                        const QString &caption2, int picture)
{
    // a screen reader says both caption lines, which the button alone would not
    const QString spoken = caption2.isEmpty() ? caption : caption + QLatin1Char(' ') + caption2;
    auto *b = new TFreeButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, 506, 99, 45);
    b->SetDrawColor(kButtonBody);
    b->SetBackColor(kButtonBack);
    b->SetCaption(caption);
    b->SetCaption2(caption2);
    b->SetPicture(TFreeButton::TPicture(picture));
    b->setAccessibleName(spoken);
    QFont font(QStringLiteral("Verdana"), 10);
    b->setFont(font);
    return b;
}

} // namespace

// The order of steps matters: the controls and the session must exist before the bind calls at the
// end connect to their pointers, and the canvas gets its controls before the scroll area takes it.
TFormMain::TFormMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QLatin1String(kCaption));
    QFont font;
    font.setFamilies(FormFontFamilies());
    font.setPointSize(8);
    setFont(font);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(central);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("Canvas"));
    canvas->resize(kClientWidth, kCanvasHeight);
    createControls(canvas);
    new TCanvasLayout(canvas, P1, QSize(kClientWidth, kCanvasHeight));
    // the canvas follows the window; below its default size the scroll bars show the rest
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(canvas);
    layout->addWidget(m_scroll, 1);
    SB1 = new TStatusBar(kPanelWidths, central);
    SB1->setObjectName(QStringLiteral("SB1"));
    for (int i = 0; i < SB1->PanelCount(); ++i) {
        SB1->SetPanelText(i, QLatin1String(kPanelTexts[i]));
        SB1->SetPanelName(i, QLatin1String(kPanelNames[i]));
    }
    // the sharing panel stands beside SB1, whose seven panels keep their places
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    bar->addWidget(SB1, 1);
    // A second bar with no widths given, whose panel 0 is named for sharing; it starts hidden, and
    // its fixed 60 width matches the packet panels.
    SBShare = new TStatusBar({}, central);
    SBShare->setObjectName(QStringLiteral("SBShare"));
    SBShare->SetPanelName(0, QStringLiteral("Sharing"));
    SBShare->setFixedWidth(kSharePanelWidth);
    SBShare->hide();
    bar->addWidget(SBShare);
    layout->addLayout(bar);
    setCentralWidget(central);

    TimerPolling = new QTimer(this);
    TimerPolling->setObjectName(QStringLiteral("TimerPolling"));
    TimerPolling->setInterval(kTimerPollingInterval);
    TimerSleep = new QTimer(this);
    TimerSleep->setObjectName(QStringLiteral("TimerSleep"));
    // a delay lasts at least its time: a coarse timer may fire up to 5 % early
    TimerSleep->setTimerType(Qt::PreciseTimer);

    // the run: its port is the window's CP1
    m_session = new TBenchSession(this);
    // Taken from the session so that the RxChar connection made later binds to the port the run
    // actually uses; it must be set before bindHandlers.
    CP1 = m_session->Port();

    // Single-shot: on timeout it posts a fresh update request at low priority, so events already
    // queued go first, and event() then lets that request through once a frame has passed.
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });

    createMenus();
    new TMenuShortcuts(this);
    // the client area below the menu bar keeps its size
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // Each bind step connects to members made above, so these calls come last.
    bindHandlers();
    bindChartTools();
    bindProgramCommands();
    bindSharing();
}

// Every handler runs inside the guard that reports an escaping error and goes on.
void TFormMain::bindHandlers()
{
    // Each timer and control signal is forwarded to its handler inside guard, so an error in one
    // handler does not stop the others from running.
    connect(TimerSleep, &QTimer::timeout, this, [this] { guard([this] { TimerSleepTimer(); }); });
    connect(TimerPolling, &QTimer::timeout, this, [this] { guard([this] { TimerPollingTimer(); }); });
    connect(CP1, &TComPort::RxChar, this, [this](int count) { guard([this, count] { CP1RxChar(count); }); });
    connect(FBClearD, &TFreeButton::clicked, this, [this] { guard([this] { FBClearDClick(); }); });
    connect(FBClearG, &TFreeButton::clicked, this, [this] { guard([this] { FBClearGClick(); }); });
    connect(FreeButton1, &TFreeButton::clicked, this, [this] { guard([this] { FreeButton1Click(); }); });
    connect(S1, &TiSlider::PositionChange, this, [this] { guard([this] { S1PositionChange(); }); });
    connect(P1, &TiPlot::AlarmAcknowledged, this, [this] { guard([this] { AcknowledgeAlarm(); }); });
    bindSession();
}

// What the run reports, shown.
void TFormMain::bindSession()
{
    connect(m_session, &TBenchSession::LineDecoded, this, [this] { guard([this] { Parse(); }); });
    connect(m_session, &TBenchSession::DeviceLost, this, [this] { guard([this] { CP1DeviceLost(); }); });
    connect(m_session, &TBenchSession::DeviceBack, this,
            [this](qint64 away) { guard([this, away] { CP1DeviceBack(away); }); });
    connect(m_session, &TBenchSession::WaitEnded, this, [this] { guard([this] { CP1WaitEnded(); }); });
    // guard([=]) copies the signal's arguments into the inner call, so they stay valid however
    // long it takes to run.
    connect(m_session, &TBenchSession::SetPointSent, this,
            [this](int p, TSetPointSource source) { guard([=] { setPointSent(p, source); }); });
    connect(m_session, &TBenchSession::StepStarted, this, [this](int step, const QString &command, int setPoint) {
        guard([=] { programStepStarted(step, command, setPoint); });
    });
    connect(m_session, &TBenchSession::ProgramFinished, this,
            [this](TProgramOutcome outcome, const QString &why, const QString &steps, const QString &error) {
                guard([=] { programFinished(outcome, why, steps, error); });
            });
    connect(m_session, &TBenchSession::LimitTripped, this,
            [this](const TLimitTrip &trip) { guard([this, trip] { limitTripped(trip); }); });
    connect(m_session, &TBenchSession::LimitsChanged, this, [this] { guard([this] { showLimits(); }); });
    connect(m_session, &TBenchSession::AlarmAcknowledged, this, [this] { guard([this] { alarmAcknowledged(); }); });
    connect(m_session, &TBenchSession::RecordingChanged, this, [this] { guard([this] { recordingChanged(); }); });
    connect(m_session, &TBenchSession::RecordingFailed, this,
            [this](const QString &reason) { guard([this, reason] { recordingFailed(reason); }); });
}

TFormMain::~TFormMain()
{
    // before the session it reads, whatever order the children go in
    delete m_publisher;
}

void TFormMain::createControls(QWidget *canvas)
{
    canvas->setAutoFillBackground(true);
    QPalette pal = canvas->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    canvas->setPalette(pal);

    P1 = new TiPlot(canvas);
    P1->setObjectName(QStringLiteral("P1"));
    P1->setGeometry(4, 4, 785, 373);
    P1->setAccessibleName(QStringLiteral("Chart"));
    createChannelControls(canvas);

    // Built in kMatrices order and then handed out by index, so index 0 is Units through 4, which
    // is Ave; the order of kMatrices, kReadOutLooks and these assignments must agree.
    TVrMatrix *matrices[kReadOutCount];
    for (int i = 0; i < kReadOutCount; ++i) {
        const TReadOutLook &look = kReadOutLooks[i];
        auto *matrix = new TVrMatrix(canvas);
        matrix->setObjectName(QLatin1String(kMatrices[i].name));
        matrix->setGeometry(4, kMatrices[i].top, 114, 30);
        matrix->SetColorOff(QColor::fromRgb(look.off));
        matrix->SetColorOn(QColor::fromRgb(look.on));
        matrix->SetText(QLatin1String(look.text));
        matrix->setAccessibleName(QLatin1String(look.label));
        matrices[i] = matrix;
    }
    VMUnits = matrices[0]; VMMax = matrices[1]; VMMin = matrices[2]; VMCurrent = matrices[3]; VMAve = matrices[4];

    // Five, the number of entries in kLabels; the labels are handed out by index just as the
    // matrices are.
    QLabel *labels[5];
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(QLatin1String(kLabels[i].text), canvas);
        label->setObjectName(QLatin1String(kLabels[i].name));
        label->move(120, kLabels[i].top);
        label->adjustSize();
        labels[i] = label;
    }
    Label4 = labels[0]; Label3 = labels[1]; Label1 = labels[2]; Label2 = labels[3]; Label5 = labels[4];

    FBClearD = makeButton(canvas, "FBClearD", 152, QStringLiteral("Clear"), QStringLiteral("Data"),
                          int(TFreeButton::TPicture::Clear));
    FBClearG = makeButton(canvas, "FBClearG", 252, QStringLiteral("Clear"), QStringLiteral("Graph"),
                          int(TFreeButton::TPicture::Chart));
    FreeButton1 = makeButton(canvas, "FreeButton1", 688, QStringLiteral("Config"), QString(),
                             int(TFreeButton::TPicture::Gear));

    // The list starts on its first item, V.
    CB1 = new TComboBox(canvas);
    CB1->setObjectName(QStringLiteral("CB1"));
    CB1->setGeometry(360, 516, 57, 21);
    CB1->addItems({QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("RPM"), QStringLiteral("C\u00B0")});
    CB1->setCurrentIndex(0);

    S1 = new TiSlider(canvas);
    S1->setObjectName(QStringLiteral("S1"));
    S1->setGeometry(452, 508, 200, 41);
    S1->setAccessibleName(QStringLiteral("Set-point"));

    // the enable boxes left to right, as they stand
    P1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(P1, CB1);
    setTabOrder(CB1, S1);
    setTabOrder(S1, PChA);
    setTabOrder(PChA, PChV);
    setTabOrder(PChV, PChR);
    setTabOrder(PChR, PChC);
}

// Each channel's meter, enable box and chart trace, from the window's channel table; the chart
// channels are added in channel order, so a channel's trace has its index.
void TFormMain::createChannelControls(QWidget *canvas)
{
    // Each table entry names, by member pointer, where its meter and enable box are stored, so
    // adding a channel to the table adds its widgets and its chart trace together.
    for (const TChannelWidgets &w : ChannelWidgets) {
        auto *meter = new TVrMeter(canvas);
        meter->setObjectName(QLatin1String(w.MeterName));
        meter->setGeometry(QRect(QPoint(w.Left, kMeterTop), kMeterSize));
        meter->SetCaption(QString::fromUtf8(w.Caption));
        meter->SetMaxValue(w.Max);
        meter->SetMinValue(w.Min);
        meter->SetLabels(w.Labels);
        this->*w.Meter = meter;

        auto *box = new TPCheck(canvas);
        box->setObjectName(QLatin1String(w.EnableBoxName));
        box->setGeometry(QRect(QPoint(w.Left, kEnableBoxTop), kEnableBoxSize));
        box->setText(QStringLiteral("Enable"));
        box->setAccessibleName(QLatin1String(w.EnableBoxSpoken));
        // Every channel starts enabled.
        box->SetChecked(true);
        this->*w.EnableBox = box;

        P1->AddChannel(QLatin1String(w.ChartName), QLatin1String(w.ChartTitle), QColor::fromRgb(w.ChartColor));
    }
}

// The channel is used directly as an index into ChannelWidgets, so it must lie within the table.
TVrMeter *TFormMain::Meter(TChannel channel) const
{
    return this->*ChannelWidgets[channel].Meter;
}

TPCheck *TFormMain::EnableBox(TChannel channel) const
{
    return this->*ChannelWidgets[channel].EnableBox;
}

// FormShow runs first, then the window is centred, and RestoreView runs after that, so a saved
// view overrides the centring; each step has its own guard, so a failure in one still lets the
// window show.
void TFormMain::ShowFirst()
{
    guard([this] { FormShow(); });
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // where the user left it, when there is a record of that
    guard([this] { RestoreView(); });
    show();
    // The recording and the program asked for at start run only once the window is visible.
    if (m_recordAtStart)
        guard([this] { StartRecording(m_recordAtStartFile); });
    if (!m_programAtStart.isEmpty())
        guard([this] { RunProgramFile(m_programAtStart); });
}

// Repaints of the window come as one update request for all its dirty widgets; one that comes
// sooner than a frame after the last is held back and sent again when the frame is due.
bool TFormMain::event(QEvent *event)
{
    // Example at 25 frames a second: kFrameMs is 40; a request 15 ms after the last frame starts
    // the timer for 25 ms and is dropped by returning true. The first request ever finds
    // m_lastFrame invalid, counts as a full frame and passes. A timer already running is not
    // restarted, so a burst of early requests yields a single re-post.
    if (event->type() == QEvent::UpdateRequest) {
        constexpr qint64 kFrameMs = 1000 / kFramesPerSecond;
        const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : kFrameMs;
        if (since < kFrameMs) {
            if (!m_frameTimer->isActive())
                m_frameTimer->start(int(kFrameMs - since));
            return true;
        }
        // The frame clock restarts only for a request that is let through.
        m_lastFrame.start();
    }
    return QMainWindow::event(event);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // FormClose runs under the guard before the base class handles the close.
    guard([this] { FormClose(); });
    QMainWindow::closeEvent(event);
    // the main window ends the program, whatever other windows are open
    QCoreApplication::quit();
}
