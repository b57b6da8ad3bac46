// What a screen reader finds in the main window and the dialog: roles, names, texts and values of
// every control, before and after a decoded line, the change events, and that acting through
// accessibility does what the mouse and keys do.
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "windows/FormConfig.h"
#include "windows/Accessibility.h"
#include "widgets/FreeButton.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "windows/FormMain.h"
#include "Receive.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

#include <cmath>
#include <memory>

// Drives the main window and the config dialog through Qt's accessibility interfaces the way a
// screen reader would. Each test gets a fresh TFormMain from init(), with statistics,
// configuration and the receive buffer reset, and a recording update handler installed.
// ReceiveLine() feeds the fixed line kLine into the form, so most tests read a control's state,
// receive the line, and read it again. Change events land in the global g_sent list, and SentFor()
// picks out those for one interface and event type. The role, the name and the enum column in
// roles_data need QAccessible::Role registered as a metatype.
Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// One line of every channel, each reading inside its meter's range.
const QByteArray kLine = "V00012A00015R01800C00025";

// What the update handler saw.
struct SentEvent
{
    // Kept so that SentFor can filter on it; the union-like fields below are filled only for the
    // event type named after them.
    QAccessible::Event type;
    // Compared by pointer in SentFor, which works because Qt hands out one cached interface per
    // object while that object lives.
    QAccessibleInterface *iface;
    QVariant value;     // ValueChanged
    QString inserted;   // TextUpdated
};

// Filled only by RecordEvent. init, cleanup and the tests clear it, so counts cover only the steps
// a test means to watch.
QList<SentEvent> g_sent;

// Installed as Qt's update handler in init. It copies what is needed out of the event, since the
// event object does not outlive the call. The downcasts are chosen by type(), so each one only
// ever sees the event class Qt uses for that type.
void RecordEvent(QAccessibleEvent *event)
{
    SentEvent sent{event->type(), event->accessibleInterface(), QVariant(), QString()};
    if (event->type() == QAccessible::ValueChanged)
        sent.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    if (event->type() == QAccessible::TextUpdated)
        sent.inserted = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
    g_sent.append(sent);
}

// Returns the events in the order they were sent, so first() is the earliest match for that
// interface and type.
QList<SentEvent> SentFor(QAccessibleInterface *iface, QAccessible::Event type)
{
    QList<SentEvent> found;
    for (const SentEvent &e : std::as_const(g_sent)) {
        if (e.iface == iface && e.type == type)
            found.append(e);
    }
    return found;
}

// Qt reports accessibility on only while a screen reader listens, which the offscreen platform
// never has; only the platform layer can switch it, as the desktop bridge does.
void SetAccessibilityActive(bool active)
{
    // If the platform has no accessibility layer nothing is switched, and init's
    // QVERIFY(QAccessible::isActive()) then fails the test rather than letting events silently go
    // missing.
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(active);
}

QString WholeText(QAccessibleInterface *iface)
{
    QAccessibleTextInterface *text = iface->textInterface();
    // A placeholder instead of a null dereference: a control without a text interface makes the
    // QCOMPARE fail and show this string.
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

} // namespace

// Each slot runs between init() and cleanup(), so no test sees another's form, statistics or
// recorded events. Data-driven slots take their rows from the matching _data slot.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roles_data();
    void roles();
    void readOuts_data();
    void readOuts();
    void meters_data();
    void meters();
    void statusPanels_data();
    void statusPanels();
    void statusPanelGeometry();
    void chart();

    void lineSendsChangeEvents();
    void readOutCharacterCells();
    void meterIsReadOnly();
    void meterNameFollowsCaption();
    void oldReadingsSaySo_data();
    void oldReadingsSaySo();
    void sliderValue_data();
    void sliderValue();
    void sliderStepMatchesArrowKey();
    void pressClearDataZeroesStatistics();
    void pressClearGraphEmptiesChart();
    void energyReadout();
    void toggleEnableBox();

private:
    // Looks a widget up by object name anywhere under the main window and returns its accessible
    // interface, or nullptr if no such widget exists.
    QAccessibleInterface *Interface(const QString &name) const;
    void ReceiveLine();

    // Owned here. The global FormMain only borrows it from init until cleanup.
    std::unique_ptr<TFormMain> m_form;
    // Whatever handler was installed before init, put back in cleanup so the handlers do not pile
    // up across tests.
    QAccessible::UpdateHandler m_previousHandler = nullptr;
};

void TestAccessibility::initTestCase()
{
    InstallAccessibility();
    InstallAccessibility();   // a second call must not install a second factory
}

void TestAccessibility::init()
{
    // Reset before the form is built, so it starts from empty statistics and a default
    // configuration.
    ClearStats();
    ConfigData = TConfigData();
    // Every channel gets the same fresh set-up here, and the expected values below are kLine's
    // digits as they stand: V00012 shows as 12 and R01800 as 1800.
    ConfigData.SetV(0, 0, 1.0, 0);
    ConfigData.SetA(0, 0, 1.0, 0);
    ConfigData.SetR(0, 0, 1.0, 0);
    ConfigData.SetC(0, 0, 1.0, 0);
    // Empties the shared receive buffer, so the status bar's line panel starts blank, as
    // statusPanels_data expects.
    RxLine[0] = '\0';
    RxCount = 0;
    g_sent.clear();
    m_form = std::make_unique<TFormMain>();
    // Set before any line is received, for code that reaches the window through the global.
    FormMain = m_form.get();
    // events reach a handler only while accessibility is on, as with a screen reader running
    m_previousHandler = QAccessible::installUpdateHandler(RecordEvent);
    SetAccessibilityActive(true);
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::cleanup()
{
    // Switched off before the handler is swapped back, so that tearing the form down sends nothing
    // to RecordEvent.
    SetAccessibilityActive(false);
    QAccessible::installUpdateHandler(m_previousHandler);
    // Cleared before the form is destroyed, so the global never points at a deleted window.
    FormMain = nullptr;
    m_form.reset();
    g_sent.clear();
}

QAccessibleInterface *TestAccessibility::Interface(const QString &name) const
{
    auto *widget = m_form->findChild<QWidget *>(name);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

void TestAccessibility::ReceiveLine()
{
    Receive(*m_form, kLine);
}

void TestAccessibility::roles_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // Each row names the control's object name, whether it lives in the config dialog rather than
    // the main window, and the role and accessible name a screen reader must get. The status bar's
    // name is expected to be empty.
    const struct { bool dialog; const char *object; QAccessible::Role role; const char *name; } rows[] = {
        {false, "VMUnits", QAccessible::StaticText, "Units"},
        {false, "VMMax", QAccessible::StaticText, "Max"},
        {false, "VMMin", QAccessible::StaticText, "Min"},
        {false, "VMCurrent", QAccessible::StaticText, "Curr"},
        {false, "VMAve", QAccessible::StaticText, "Ave"},
        {false, "VMA", QAccessible::ProgressBar, "A"},
        {false, "VMV", QAccessible::ProgressBar, "V"},
        {false, "VMR", QAccessible::ProgressBar, "RPM"},
        {false, "VMC", QAccessible::ProgressBar, "C\u00B0"},
        {false, "S1", QAccessible::Slider, "Set-point"},
        {false, "PChA", QAccessible::CheckBox, "Enable A"},
        {false, "PChV", QAccessible::CheckBox, "Enable V"},
        {false, "PChR", QAccessible::CheckBox, "Enable RPM"},
        {false, "PChC", QAccessible::CheckBox, "Enable C"},
        {false, "FBClearD", QAccessible::Button, "Clear Data"},
        {false, "FBClearG", QAccessible::Button, "Clear Graph"},
        {false, "FreeButton1", QAccessible::Button, "Config"},
        {false, "SB1", QAccessible::StatusBar, ""},
        {false, "P1", QAccessible::Chart, "Chart"},
        {true, "FBOk", QAccessible::Button, "Ok"},
        {true, "FBAnnulla", QAccessible::Button, "Cancel"},
    };
    for (const auto &r : rows)
        QTest::newRow(r.object) << r.dialog << QString::fromLatin1(r.object) << r.role << QString::fromUtf8(r.name);
}

void TestAccessibility::roles()
{
    QFETCH(bool, dialog);
    QFETCH(QString, object);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    // The dialog is built only for its own rows and destroyed at the end of the row, so the main
    // window's rows never open it.
    std::unique_ptr<TFormConfig> config;
    QWidget *window = m_form.get();
    if (dialog) {
        config = std::make_unique<TFormConfig>();
        window = config.get();
    }
    auto *widget = window->findChild<QWidget *>(object);
    QVERIFY2(widget, qPrintable(object));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // reachable from the window, as a screen reader walks the tree
    QAccessibleInterface *up = iface;
    // Walks up the accessible parents. If the chain ends without meeting the window, up becomes
    // null and the check below fails.
    while (up && up->object() != window)
        up = up->parent();
    QVERIFY(up);
}

void TestAccessibility::readOuts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // the chooser is on V: the read-outs show its statistics; the minimum includes 0
    QTest::newRow("VMUnits") << "VMUnits" << "-" << "V";
    QTest::newRow("VMMax") << "VMMax" << "0" << "12";
    QTest::newRow("VMMin") << "VMMin" << "0" << "0";
    QTest::newRow("VMCurrent") << "VMCurrent" << "0" << "12";
    QTest::newRow("VMAve") << "VMAve" << "0" << "12";
}

// Each read-out is checked three ways, because a screen reader may read any of them: the text
// interface, the Value text and the character count.
void TestAccessibility::readOuts()
{
    QFETCH(QString, object);
    QFETCH(QString, before);
    QFETCH(QString, after);

    QAccessibleInterface *iface = Interface(object);
    QVERIFY(iface);
    auto *matrix = qobject_cast<TVrMatrix *>(iface->object());
    QVERIFY(matrix);
    QCOMPARE(WholeText(iface), before);
    QCOMPARE(iface->text(QAccessible::Value), before);
    QCOMPARE(iface->textInterface()->characterCount(), before.size());

    ReceiveLine();
    // ShownText is what the widget draws. Comparing it first separates a display fault from an
    // accessibility fault.
    QCOMPARE(matrix->ShownText(), after);
    QCOMPARE(WholeText(iface), after);
    QCOMPARE(iface->text(QAccessible::Value), after);
}

void TestAccessibility::meters_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    // a needle rests at the nearer end to 0 of its scale
    QTest::newRow("VMA") << "VMA" << 0 << 30 << 0 << 15;
    QTest::newRow("VMV") << "VMV" << 0 << 20 << 0 << 12;
    QTest::newRow("VMR") << "VMR" << 0 << 3000 << 0 << 1800;
    QTest::newRow("VMC") << "VMC" << -20 << 120 << 0 << 25;
}

void TestAccessibility::meters()
{
    QFETCH(QString, object);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, before);
    QFETCH(int, after);

    QAccessibleInterface *iface = Interface(object);
    QVERIFY(iface);
    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), min);
    QCOMPARE(value->maximumValue().toInt(), max);
    // Before any line every needle reads 0. For VMC that is inside its -20 to 120 scale rather
    // than at its low end.
    QCOMPARE(value->currentValue().toInt(), before);
    QCOMPARE(iface->text(QAccessible::Value), QString::number(before));

    ReceiveLine();
    // The accessible value must follow Position(), which for kLine is the reading itself, e.g. 15
    // for A00015.
    QCOMPARE(qobject_cast<TVrMeter *>(iface->object())->Position(), after);
    QCOMPARE(value->currentValue().toInt(), after);
    QCOMPARE(iface->text(QAccessible::Value), QString::number(after));
}

void TestAccessibility::statusPanels_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Panels 1 to 5 keep their texts "0" to "4" through a line. Only panel 6, the line panel,
    // changes, from empty to the whole received line.
    const QString line = QString::fromLatin1(kLine);
    QTest::newRow("port") << 0 << "Port" << "..." << "...";
    QTest::newRow("V packet") << 1 << "V packet" << "0" << "0";
    QTest::newRow("A packet") << 2 << "A packet" << "1" << "1";
    QTest::newRow("R packet") << 3 << "R packet" << "2" << "2";
    QTest::newRow("C packet") << 4 << "C packet" << "3" << "3";
    QTest::newRow("P packet") << 5 << "P packet" << "4" << "4";
    QTest::newRow("line") << 6 << "Line" << "" << line;
}

void TestAccessibility::statusPanels()
{
    QFETCH(int, panel);
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, after);

    QAccessibleInterface *bar = Interface(QStringLiteral("SB1"));
    QVERIFY(bar);
    // Seven panels, indices 0 to 6. Anything past them is rejected in statusPanelGeometry.
    QCOMPARE(bar->childCount(), 7);
    QAccessibleInterface *iface = bar->child(panel);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->parent(), bar);
    QCOMPARE(bar->indexOfChild(iface), panel);
    QCOMPARE(bar->child(panel), iface);   // one interface per panel, kept
    QCOMPARE(iface->text(QAccessible::Value), before);
    QCOMPARE(WholeText(iface), before);

    ReceiveLine();
    QCOMPARE(m_form->SB1->PanelText(panel), after);
    QCOMPARE(iface->text(QAccessible::Value), after);
    QCOMPARE(WholeText(iface), after);
}

void TestAccessibility::statusPanelGeometry()
{
    // The window must be shown and exposed for mapToGlobal and the panel rectangles to hold real
    // screen geometry.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    TStatusBar *sb = m_form->SB1;
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(sb);
    sb->SetPanelToolTip(0, QStringLiteral("COM1 is missing"));
    for (int i = 0; i < sb->PanelCount(); ++i) {
        // PanelRect gives widget-local coordinates for the bar's current width. Accessible
        // rectangles are in screen coordinates, hence the mapping on the next line.
        const QRect local = sb->PanelRect(i, sb->width());
        const QRect screen(sb->mapToGlobal(local.topLeft()), local.size());
        QAccessibleInterface *panel = bar->child(i);
        QCOMPARE(panel->rect(), screen);
        QVERIFY(!panel->state().invisible);
        // Hit testing takes screen coordinates too. The centre of each panel must resolve back to
        // that same panel interface.
        QCOMPARE(bar->childAt(screen.center().x(), screen.center().y()), panel);
    }
    QCOMPARE(bar->child(0)->text(QAccessible::Description), QStringLiteral("COM1 is missing"));
    // Indices outside 0 to 6, on either side, give nullptr rather than an invalid interface.
    QCOMPARE(bar->child(7), nullptr);
    QCOMPARE(bar->child(-1), nullptr);
    // the recording's indicator is the bar's description, and the last panel makes room for it
    sb->SetIndicator(QStringLiteral("REC 0:00:05  run.csv"));
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("REC 0:00:05  run.csv"));
    // Recomputed after the indicator is set, so it checks that the last panel's accessible
    // rectangle follows the narrowed layout.
    const QRect last = sb->PanelRect(6, sb->width());
    QCOMPARE(bar->child(6)->rect(), QRect(sb->mapToGlobal(last.topLeft()), last.size()));
    sb->SetIndicator(QString());
    QCOMPARE(bar->text(QAccessible::Description), QString());
}

void TestAccessibility::chart()
{
    QAccessibleInterface *iface = Interface(QStringLiteral("P1"));
    QVERIFY(iface);
    // The description lists the four channel names in the same order as the meters and channel
    // indices.
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("V, A, RPM, C"));
    // without a name from the window it still says what it is
    TiPlot bare;
    QCOMPARE(QAccessible::queryAccessibleInterface(&bare)->text(QAccessible::Name), QStringLiteral("Chart"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&bare)->text(QAccessible::Description), QString());
}

void TestAccessibility::lineSendsChangeEvents()
{
    struct Expect { TVrMatrix *matrix; const char *shown; };
    // VMMin is left out on purpose: its text stays "0" through the line, and the check further
    // down expects no event for it.
    const Expect changed[] = {
        {m_form->VMUnits, "V"}, {m_form->VMMax, "12"}, {m_form->VMCurrent, "12"}, {m_form->VMAve, "12"},
    };
    g_sent.clear();
    ReceiveLine();

    for (const Expect &e : changed) {
        // Exactly one TextUpdated per changed read-out, carrying the new text as inserted, so a
        // screen reader hears the value once.
        const QList<SentEvent> sent = SentFor(QAccessible::queryAccessibleInterface(e.matrix), QAccessible::TextUpdated);
        QVERIFY2(sent.size() == 1, qPrintable(e.matrix->objectName()));
        QCOMPARE(sent.first().inserted, QLatin1String(e.shown));
    }
    // a read-out whose text stays sends nothing
    QVERIFY(SentFor(QAccessible::queryAccessibleInterface(m_form->VMMin), QAccessible::TextUpdated).isEmpty());

    // Each meter sends one ValueChanged whose value is the needle position after the line, e.g.
    // 1800 for VMR.
    for (TVrMeter *meter : {m_form->VMA, m_form->VMV, m_form->VMR, m_form->VMC}) {
        const QList<SentEvent> sent = SentFor(QAccessible::queryAccessibleInterface(meter), QAccessible::ValueChanged);
        QVERIFY2(sent.size() == 1, qPrintable(meter->objectName()));
        QCOMPARE(sent.first().value.toInt(), meter->Position());
    }

    QAccessibleInterface *linePanel = QAccessible::queryAccessibleInterface(m_form->SB1)->child(6);
    const QList<SentEvent> sent = SentFor(linePanel, QAccessible::TextUpdated);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().inserted, QString::fromLatin1(kLine));
    // Panel 5's text does not change, so it must stay silent even though panel 6 next to it
    // updated.
    QVERIFY(SentFor(QAccessible::queryAccessibleInterface(m_form->SB1)->child(5), QAccessible::TextUpdated).isEmpty());
}

void TestAccessibility::readOutCharacterCells()
{
    // Four characters, "12.5", indexed 0 to 3.
    m_form->VMCurrent->SetText(QStringLiteral("12.5"));
    QAccessibleTextInterface *text = Interface(QStringLiteral("VMCurrent"))->textInterface();
    QCOMPARE(text->characterCount(), 4);
    // Offsets 1 to 3, end excluded, give "2.".
    QCOMPARE(text->text(1, 3), QStringLiteral("2."));
    // An end past the text is clamped to 4, giving ".5".
    QCOMPARE(text->text(2, 99), QStringLiteral(".5"));
    // A negative start is clamped to 0, giving "1".
    QCOMPARE(text->text(-3, 1), QStringLiteral("1"));
    // right-aligned: the last character is in the last cell
    const QSize size = m_form->VMCurrent->size();
    // The text is right-aligned, so its four characters occupy cells kCells-4 to kCells-1, and
    // character 3 sits in the last cell.
    const QRect lastCell = TVrMatrix::CellRect(TVrMatrix::kCells - 1, size);
    const QRect firstShown = TVrMatrix::CellRect(TVrMatrix::kCells - 4, size);
    QCOMPARE(text->characterRect(3), QRect(m_form->VMCurrent->mapToGlobal(lastCell.topLeft()), lastCell.size()));
    QCOMPARE(text->characterRect(0).size(), firstShown.size());
    // Offset 4 is one past the text and has no cell, so its rectangle is empty.
    QCOMPARE(text->characterRect(4), QRect());
    QCOMPARE(text->offsetAtPoint(m_form->VMCurrent->mapToGlobal(firstShown.center())), 0);
    QCOMPARE(text->offsetAtPoint(m_form->VMCurrent->mapToGlobal(lastCell.center())), 3);
    const QRect blank = TVrMatrix::CellRect(0, size);
    // Cell 0 lies left of the shown text, so a point there maps to no character and gives -1.
    QCOMPARE(text->offsetAtPoint(m_form->VMCurrent->mapToGlobal(blank.center())), -1);
    QCOMPARE(text->selectionCount(), 0);
}

void TestAccessibility::meterIsReadOnly()
{
    QAccessibleInterface *iface = Interface(QStringLiteral("VMR"));
    QVERIFY(iface->state().readOnly);
    QSignalSpy moved(m_form->VMR, &TVrMeter::PositionChanged);
    // The meter is read-only, so this attempt must change neither the needle nor emit
    // PositionChanged.
    iface->valueInterface()->setCurrentValue(1500);
    QCOMPARE(m_form->VMR->Position(), 0);
    QCOMPARE(moved.count(), 0);
    // a range change that moves the needle is a value change too
    m_form->VMR->SetPosition(2000);
    // Cleared after SetPosition, so only the events caused by the range change are counted.
    g_sent.clear();
    m_form->VMR->SetMaxValue(1000);
    const QList<SentEvent> sent = SentFor(iface, QAccessible::ValueChanged);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value.toInt(), 1000);
    QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 1000);
}

void TestAccessibility::meterNameFollowsCaption()
{
    TVrMeter meter;
    meter.SetCaption(QStringLiteral("Bar"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&meter);
    // Without an accessible name set, the name follows the caption each time it changes.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Bar"));
    meter.SetCaption(QStringLiteral("kPa"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("kPa"));
    // An explicit accessible name takes over from the caption.
    meter.setAccessibleName(QStringLiteral("Pressure"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Pressure"));
}

void TestAccessibility::oldReadingsSaySo_data()
{
    QTest::addColumn<QString>("object");
    QTest::newRow("needle meter") << "VMR";
    QTest::newRow("read-out") << "VMCurrent";
}

// While the device is away a meter or read-out shows an old reading: its description says so,
// before any description of its own, and a change of it is told once; its value stays.
void TestAccessibility::oldReadingsSaySo()
{
    QFETCH(QString, object);
    QAccessibleInterface *iface = Interface(object);
    QVERIFY(iface);
    QWidget *widget = qobject_cast<QWidget *>(iface->object());
    // A real reading first, so there is a non-empty value to prove it stays unchanged once marked
    // old.
    ReceiveLine();
    const QString value = iface->text(QAccessible::Value);
    QVERIFY(!value.isEmpty());
    QCOMPARE(iface->text(QAccessible::Description), QString());
    const auto setStale = [widget](bool stale) {
        if (auto *meter = qobject_cast<TVrMeter *>(widget))
            meter->SetStale(stale);
        else
            qobject_cast<TVrMatrix *>(widget)->SetStale(stale);
    };

    g_sent.clear();
    // Set twice on purpose: the second call changes nothing, so only one DescriptionChanged may be
    // recorded.
    setStale(true);
    setStale(true);
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Old value: the device is away"));
    QCOMPARE(iface->text(QAccessible::Value), value);
    QCOMPARE(SentFor(iface, QAccessible::DescriptionChanged).size(), 1);
    // The widget's own description is appended after the old-value notice, joined with ". ".
    widget->setAccessibleDescription(QStringLiteral("Volts at the engine"));
    QCOMPARE(iface->text(QAccessible::Description),
             QStringLiteral("Old value: the device is away. Volts at the engine"));

    g_sent.clear();   // Qt tells the description set above
    setStale(false);
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Volts at the engine"));
    QCOMPARE(SentFor(iface, QAccessible::DescriptionChanged).size(), 1);
}

void TestAccessibility::sliderValue_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QVariant>("set");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("changes");
    // Columns: the position before, the value a screen reader sets, the position expected after,
    // and how many change signals and ValueChanged events follow. Values outside 0 to 100 are
    // clamped to that range. A value equal to the current one, text that is not a number, and NaN
    // all leave the slider as it was and send nothing.
    QTest::newRow("inside") << 41.0 << QVariant(42) << 42.0 << 1;
    QTest::newRow("fraction") << 10.0 << QVariant(12.5) << 12.5 << 1;
    QTest::newRow("above the end") << 50.0 << QVariant(150) << 100.0 << 1;
    QTest::newRow("below the start") << 50.0 << QVariant(-5) << 0.0 << 1;
    QTest::newRow("unchanged") << 42.0 << QVariant(42.0) << 42.0 << 0;
    QTest::newRow("numeric text") << 10.0 << QVariant(QStringLiteral("20")) << 20.0 << 1;
    QTest::newRow("not a number text") << 10.0 << QVariant(QStringLiteral("abc")) << 10.0 << 0;
    QTest::newRow("NaN") << 10.0 << QVariant(std::nan("")) << 10.0 << 0;
}

void TestAccessibility::sliderValue()
{
    QFETCH(double, start);
    QFETCH(QVariant, set);
    QFETCH(double, expected);
    QFETCH(int, changes);

    TiSlider *slider = m_form->S1;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(slider);
    QAccessibleValueInterface *value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 100.0);
    QCOMPARE(value->minimumStepSize().toDouble(), 1.0);
    // Positioned before the events are cleared and the spy is attached, so the setup's own change
    // is not counted.
    slider->SetPosition(start);
    g_sent.clear();
    QSignalSpy changed(slider, &TiSlider::PositionChange);

    value->setCurrentValue(set);
    QCOMPARE(slider->Position(), expected);
    QCOMPARE(value->currentValue().toDouble(), expected);
    QCOMPARE(changed.count(), changes);
    const QList<SentEvent> sent = SentFor(iface, QAccessible::ValueChanged);
    // The signal and the accessibility event must agree in count, so a change made through
    // accessibility looks like one made by hand.
    QCOMPARE(sent.size(), changes);
    if (changes)
        QCOMPARE(sent.first().value.toDouble(), expected);
}

void TestAccessibility::sliderStepMatchesArrowKey()
{
    TiSlider *slider = m_form->S1;
    QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(slider)->valueInterface();
    QSignalSpy changed(slider, &TiSlider::PositionChange);

    slider->SetPosition(41);
    QTest::keyClick(slider, Qt::Key_Right);
    const double byKey = slider->Position();
    slider->SetPosition(41);
    changed.clear();
    // From 41 with a step size of 1 this asks for 42, which must equal where the Right arrow key
    // left the slider.
    value->setCurrentValue(value->currentValue().toDouble() + value->minimumStepSize().toDouble());
    QCOMPARE(slider->Position(), byKey);
    QCOMPARE(changed.count(), 1);

    // a disabled slider takes no keys, nor a value
    slider->setEnabled(false);
    // The slider is disabled here, so this request must be ignored and the position stays at
    // byKey.
    value->setCurrentValue(60);
    QCOMPARE(slider->Position(), byKey);
}

void TestAccessibility::pressClearDataZeroesStatistics()
{
    ReceiveLine();
    // One line gives the V channel exactly one counted reading.
    QCOMPARE(Stats.Count[chV], 1);
    QAccessibleInterface *iface = Interface(QStringLiteral("FBClearD"));
    QAccessibleActionInterface *action = iface->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QSignalSpy clicked(m_form->FBClearD, &TFreeButton::clicked);

    action->doAction(QAccessibleActionInterface::pressAction());
    // QTRY_COMPARE waits in case the press is delivered through the event loop rather than at
    // once.
    QTRY_COMPARE(clicked.count(), 1);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QCOMPARE(Stats.Count[ch], 0);
        QCOMPARE(Stats.Current[ch], 0.0);
    }
    // The read-outs fall back to "0" once the statistics are cleared, not only the Stats arrays.
    QCOMPARE(WholeText(Interface(QStringLiteral("VMCurrent"))), QStringLiteral("0"));
    QCOMPARE(WholeText(Interface(QStringLiteral("VMMax"))), QStringLiteral("0"));
    // the button keeps out of the keyboard's way
    QCOMPARE(m_form->FBClearD->focusPolicy(), Qt::NoFocus);
    QVERIFY(!m_form->FBClearD->hasFocus());
}

// The energy read-out in the menu bar's corner: named, its figures as its text and description,
// on the session's clock; Clear Data starts it again.
void TestAccessibility::energyReadout()
{
    qint64 now = 0;
    // The session reads time in milliseconds from this lambda, so the test moves the clock by
    // assigning to now.
    m_form->Session()->SetClock([&now] { return now; });
    auto *readout = m_form->findChild<QLabel *>(QStringLiteral("EnergyReadout"));
    QVERIFY(readout);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(readout);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Energy"));
    QCOMPARE(readout->text(), QStringLiteral("- W, - Wh, - mAh"));

    // Two lines, with the clock moved 1000 ms between them, give one interval of 12 V and 15 A.
    ReceiveLine();
    now = 1000;
    ReceiveLine();
    // 12 V x 15 A for 1 s: 180 J, 15 A s
    QTRY_COMPARE(readout->text(), QStringLiteral("180.0 W, 0.050 Wh, 4.2 mAh"));
    QCOMPARE(iface->text(QAccessible::Description), readout->text());

    Interface(QStringLiteral("FBClearD"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing Clear Data brings the read-out back to the dashes it shows before any reading.
    QTRY_COMPARE(readout->text(), QStringLiteral("- W, - Wh, - mAh"));
    QCOMPARE(iface->text(QAccessible::Description), readout->text());
}

void TestAccessibility::pressClearGraphEmptiesChart()
{
    ReceiveLine();
    // One line gives chart channel 0 one point, so the emptying below is observable.
    QCOMPARE(m_form->P1->GetChannel(0)->Count(), 1);
    QSignalSpy clicked(m_form->FBClearG, &TFreeButton::clicked);
    Interface(QStringLiteral("FBClearG"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.count(), 1);
    for (int ch = 0; ch < m_form->P1->ChannelCount(); ++ch)
        QCOMPARE(m_form->P1->GetChannel(ch)->Count(), 0);
}

void TestAccessibility::toggleEnableBox()
{
    QAccessibleInterface *iface = Interface(QStringLiteral("PChR"));
    QVERIFY(iface->state().checkable);
    // Every enable box starts checked, so the toggle must turn this one off.
    QVERIFY(iface->state().checked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!m_form->PChR->Checked());
    QVERIFY(!iface->state().checked);
    // and the chart takes no more rpm points
    ReceiveLine();
    // With the box off, channel 2 takes no point from the line while channel 0 still takes its
    // one.
    QCOMPARE(m_form->P1->GetChannel(2)->Count(), 0);
    QCOMPARE(m_form->P1->GetChannel(0)->Count(), 1);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
