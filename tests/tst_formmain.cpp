// The main window: its controls as laid out, and received lines through the receive handler and
// the decoder into the registers, meters, chart, status bar and statistics panel.
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "widgets/ComboBox.h"
#include "serial/ComPort.h"
#include "widgets/FreeButton.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/PCheck.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMatrix.h"
#include "widgets/VrMeter.h"
#include "windows/CanvasLayout.h"
#include "windows/FormMain.h"
#include "DecoderCases.h"
#include "Fixtures.h"
#include "PtyFixture.h"
#include "Receive.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cfloat>
#include <memory>

// Claims every shortcut override it sees: the key is then typing, not a shortcut.
class TakesEveryKey : public QObject
{
protected:
    // Accepting a ShortcutOverride tells Qt the focused widget wants the key as ordinary input, so
    // a plain shortcut would not fire. Returning false still lets the event, and the key press
    // after it, reach the watched object.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return false;
    }
};

// Each test slot gets a fresh window from init() and loses it in cleanup(). The global FormMain
// points at that window in between, and the shared Stats, ConfigData and receive buffer are reset
// before every window is built.
class TestFormMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void menus();
    void shortcutsWhateverHasTheFocus_data();
    void shortcutsWhateverHasTheFocus();
    void viewKeptBetweenRuns();
    void geometry_data();
    void geometry();
    void controlSettings();
    void statusBar();
    void tabOrder();
    void scrollsWhenSmaller();
    void placedRect_data();
    void placedRect();
    void enlargedWindowGrowsTheChart_data();
    void enlargedWindowGrowsTheChart();

    void decodedLinesReachTheControls_data();
    void decodedLinesReachTheControls();
    void enableBoxesGateChartPoints();
    void nonFiniteReadingsAsTheRegistersTakeThem();
    void needlePinnedAtRangeEnd();
    void damagedFramingSwitch();
    void longLineDecodesFirst255();
    void multipliersAndFramingFollowTheRecord();

    void display_data();
    void display();
    void chooserShowsAtNextRefresh();
    void chooserWithoutItemKeepsPanel();

    void byteStreamsThroughPort_data();
    void byteStreamsThroughPort();

private:
    // Feeds one complete line to the window through the shared Receive helper, the same entry
    // point the port path ends in.
    void receive(const QByteArray &line) { Receive(*m_form, line); }
    // Channel indices follow the chart's channel order, V, A, R and C as 0 to 3, which is also the
    // order of chV, chA, chR and chC as the tests use them.
    int chartPoints(int channel) const { return m_form->P1->GetChannel(channel)->Count(); }

    // Owns the window; the global FormMain only aliases it.
    std::unique_ptr<TFormMain> m_form;
};

void TestFormMain::init()
{
    // Runs before the window is constructed, so the new window starts from cleared records, not
    // from what the previous test left.
    ResetRecords();
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
}

void TestFormMain::cleanup()
{
    // The global is cleared before the window is destroyed, so it never points at a deleted window
    // between tests.
    FormMain = nullptr;
    m_form.reset();
}

void TestFormMain::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Rotavolt recorder"));
    // the client area below the menu bar has the size the controls are laid out for
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // 792 by 573 is the client area the controls are placed in, so the whole window is that plus
    // whatever height the menu bar takes.
    QCOMPARE(m_form->centralWidget()->size(), QSize(792, 573));
    QCOMPARE(m_form->size(), QSize(792, 573 + m_form->menuBar()->height()));
    // Right after construction nothing polls or sleeps and the port is closed. The port's defaults
    // are COM1, 1200 baud, 7 data bits, 2 stop bits and no parity.
    QVERIFY(!m_form->TimerPolling->isActive());
    QCOMPARE(m_form->TimerPolling->interval(), 500);
    QVERIFY(!m_form->TimerSleep->isActive());
    QVERIFY(!m_form->CP1->Connected());
    QCOMPARE(m_form->CP1->Port(), QStringLiteral("COM1"));
    QCOMPARE(m_form->CP1->BaudRate(), br1200);
    QCOMPARE(m_form->CP1->DataBits(), dbSeven);
    QCOMPARE(m_form->CP1->StopBits(), sbTwoStopBits);
    QCOMPARE(m_form->CP1->ParityBits(), prNone);
}

// Every command of the window is in the menu bar with a shortcut, and no shortcut is defined twice.
void TestFormMain::menus()
{
    // The menu bar's top-level titles, in this exact order, with their mnemonics.
    const QStringList titles = {"&File", "&View", "&Device", "&Program", "&Safety", "&Help"};
    QStringList got;
    for (QAction *menu : m_form->menuBar()->actions())
        got << menu->text();
    QCOMPARE(got, titles);
    // Maps each shortcut's text to the action that owns it across all menus, so a key defined in
    // two menus fails with both action names.
    QMap<QString, QString> owners;
    for (QAction *menu : m_form->menuBar()->actions()) {
        for (QAction *a : menu->menu()->actions()) {
            // Separators carry no shortcut and would otherwise fail the non-empty check.
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->shortcut().isEmpty(), qPrintable(a->text()));
            const QString key = a->shortcut().toString();
            QVERIFY2(!owners.contains(key), qPrintable(key + ": " + owners.value(key) + " and " + a->text()));
            owners.insert(key, a->text());
        }
    }
    // These keys must be bound somewhere, whichever menu holds them.
    for (const char *key : {"Ctrl+R", "Ctrl+F", "Ctrl+0", "Ctrl+L", "Ctrl+P", "Ctrl+K", "F1"})
        QVERIFY2(owners.contains(QLatin1String(key)), key);
}

// A menu shortcut works whatever control has the focus: the channel box's own text field takes
// Ctrl+U as "erase the line" and other editing keys, which must not hide the menu's commands.
void TestFormMain::shortcutsWhateverHasTheFocus_data()
{
    // Each row names a QAction by its object name and the key sequence expected to trigger it.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    // Ctrl+U is the case the comment above names: a line edit's erase-the-line key.
    QTest::newRow("step summaries") << "ActionStepSummaries" << QKeySequence(Qt::CTRL | Qt::Key_U);
    QTest::newRow("lanes") << "LanesButton" << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("fit") << "FitButton" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("reset") << "ResetButton" << QKeySequence(Qt::CTRL | Qt::Key_0);
}

void TestFormMain::shortcutsWhateverHasTheFocus()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // CB1 is editable, so it has a line edit that can hold the focus and receive text keys.
    QLineEdit *text = m_form->CB1->lineEdit();
    QVERIFY(text);
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    // One character with the cursor after it, so an erase or editing key would visibly change the
    // text the last check compares.
    text->setText(QStringLiteral("V"));
    text->end(false);
    // Offscreen, a text field takes no Ctrl key as editing (on X11 it takes Ctrl+U, Ctrl+K and
    // more): this one claims every key it is offered, as the worst control would.
    TakesEveryKey greedy;
    text->installEventFilter(&greedy);
    // The filter goes on both the line edit and its combo box, since either may be offered the
    // override.
    m_form->CB1->installEventFilter(&greedy);
    QAction *command = m_form->findChild<QAction *>(action);
    QVERIFY(command);
    QSignalSpy triggered(command, &QAction::triggered);
    QTest::keySequence(text, keys);
    // Exactly one trigger: the key reached the action once and was not swallowed or doubled.
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(text->text(), QStringLiteral("V"));   // the key was not taken as editing
}

// The window's size and the chart's view come back in the next run, from the user's settings.
void TestFormMain::viewKeptBetweenRuns()
{
    QStandardPaths::setTestModeEnabled(true);   // settings in a test folder, not the user's
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The size and view are changed before SaveView, so the values read back differ from a new
    // window's defaults.
    m_form->resize(1100, 800);
    TiPlot::ViewState view = m_form->P1->View();
    view.lanes = true;
    view.cursor = true;
    m_form->P1->SetView(view);
    m_form->SaveView();

    // A second window built from scratch has only RestoreView to get the saved size and chart view
    // from.
    TFormMain next;
    next.RestoreView();
    QCOMPARE(next.size(), QSize(1100, 800));
    QCOMPARE(next.P1->View(), view);
    QVERIFY(next.P1->LanesShown());
    // Deletes the INI file SaveView wrote in the test folder, so a later run starts without a
    // saved view.
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, "rotavolt-recorder", "view").fileName());
    QStandardPaths::setTestModeEnabled(false);
}

void TestFormMain::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    // Expected geometry of each control in the canvas at its default 792 by 554 size, given as x,
    // y, width and height.
    const struct { const char *name; int x, y, w, h; } rows[] = {
        {"P1", 4, 4, 785, 373},
        {"VMA", 148, 380, 160, 97}, {"VMV", 308, 380, 160, 97},
        {"VMR", 468, 380, 160, 97}, {"VMC", 628, 380, 160, 97},
        {"PChA", 148, 480, 97, 19}, {"PChV", 308, 480, 97, 19},
        {"PChR", 468, 480, 97, 19}, {"PChC", 628, 480, 97, 19},
        {"VMUnits", 4, 388, 114, 30}, {"VMMax", 4, 420, 114, 30}, {"VMMin", 4, 452, 114, 30},
        {"VMCurrent", 4, 484, 114, 30}, {"VMAve", 4, 516, 114, 30},
        {"FBClearD", 152, 506, 99, 45}, {"FBClearG", 252, 506, 99, 45},
        {"CB1", 360, 516, 57, 21}, {"S1", 452, 508, 200, 41}, {"FreeButton1", 688, 506, 99, 45},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QRect(r.x, r.y, r.w, r.h);
    // Labels are checked by position only. A default QSize gives a rect with negative size, which
    // isEmpty() reports as empty.
    const struct { const char *name; int x, y; } labels[] = {
        {"Label4", 120, 396}, {"Label3", 120, 428}, {"Label1", 120, 460}, {"Label2", 120, 492}, {"Label5", 120, 524},
    };
    for (const auto &l : labels)
        QTest::newRow(l.name) << QString::fromLatin1(l.name) << QRect(QPoint(l.x, l.y), QSize());
}

void TestFormMain::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    auto *w = m_form->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // An empty rect marks a position-only row, so labels sized by their text are not held to a
    // fixed size.
    if (rect.isEmpty())
        QCOMPARE(w->pos(), rect.topLeft());
    else
        QCOMPARE(w->geometry(), rect);
}

void TestFormMain::controlSettings()
{
    // For each meter: caption, range and label count. The C meter runs from -20 to 120.
    const struct { TVrMeter *meter; const char *caption; int min, max, labels; } meters[] = {
        {m_form->VMA, "A", 0, 30, 6}, {m_form->VMV, "V", 0, 20, 5},
        {m_form->VMR, "RPM", 0, 3000, 5}, {m_form->VMC, "C\u00B0", -20, 120, 7},
    };
    for (const auto &m : meters) {
        QCOMPARE(m.meter->Caption(), QString::fromUtf8(m.caption));
        QCOMPARE(m.meter->MinValue(), m.min);
        QCOMPARE(m.meter->MaxValue(), m.max);
        QCOMPARE(m.meter->Labels(), m.labels);
        // The needle starts at max(0, min): 0 for every meter here, including the C meter, not
        // -20.
        QCOMPARE(m.meter->Position(), std::max(0, m.min));
    }
    for (TPCheck *box : {m_form->PChA, m_form->PChV, m_form->PChR, m_form->PChC}) {
        QCOMPARE(box->text(), QStringLiteral("Enable"));
        QVERIFY(box->Checked());
    }
    // Each dot-matrix display's starting text and its unlit and lit colours. For example, the Max
    // display is 0x800000 unlit and 0xFF0000 lit.
    const struct { TVrMatrix *matrix; const char *text; QRgb off, on; } matrices[] = {
        {m_form->VMUnits, "-", 0x000080, 0x00FFFF}, {m_form->VMMax, "0", 0x800000, 0xFF0000},
        {m_form->VMMin, "0", 0x008000, 0x00FF00}, {m_form->VMCurrent, "0", 0x808000, 0xFFFF00},
        {m_form->VMAve, "0", 0x000000, 0xC0C0C0},
    };
    for (const auto &m : matrices) {
        QCOMPARE(m.matrix->Text(), QLatin1String(m.text));
        // The mask drops the alpha byte from rgb(), so only the colour channels are compared.
        QCOMPARE(m.matrix->ColorOff().rgb() & 0xFFFFFF, m.off);
        QCOMPARE(m.matrix->ColorOn().rgb() & 0xFFFFFF, m.on);
    }
    QCOMPARE(m_form->Label4->text(), QStringLiteral("Units"));
    QCOMPARE(m_form->Label3->text(), QStringLiteral("Max"));
    QCOMPARE(m_form->Label1->text(), QStringLiteral("Min"));
    QCOMPARE(m_form->Label2->text(), QStringLiteral("Curr"));
    QCOMPARE(m_form->Label5->text(), QStringLiteral("Ave"));

    const struct { TFreeButton *button; const char *caption, *caption2; } buttons[] = {
        {m_form->FBClearD, "Clear", "Data"}, {m_form->FBClearG, "Clear", "Graph"}, {m_form->FreeButton1, "Config", ""},
    };
    for (const auto &b : buttons) {
        QCOMPARE(b.button->Caption(), QLatin1String(b.caption));
        QCOMPARE(b.button->Caption2(), QLatin1String(b.caption2));
        QCOMPARE(b.button->DrawColor(), QColor(0, 128, 128));
        QCOMPARE(b.button->BackColor(), QColor(212, 208, 200));
        // NoFocus keeps the buttons out of the tab order that tabOrder() checks.
        QCOMPARE(b.button->focusPolicy(), Qt::NoFocus);
    }

    QCOMPARE(m_form->CB1->count(), 4);
    const QStringList items = {"V", "A", "RPM", "C\u00B0"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(m_form->CB1->itemText(i), items[i]);
    QVERIFY(m_form->CB1->isEditable());
    // Index 0 is "V", which is why the status displays start by showing V's figures.
    QCOMPARE(m_form->CB1->ItemIndex(), 0);
    QCOMPARE(m_form->S1->Position(), 0.0);

    // Channel names and titles differ for two channels: RPM is named R, and C's title carries no
    // degree sign, unlike the meter and combo box.
    QCOMPARE(m_form->P1->ChannelCount(), 4);
    const struct { const char *name, *title; QColor color; } channels[] = {
        {"V", "V", QColor(255, 255, 0)}, {"A", "A", QColor(128, 255, 255)},
        {"R", "RPM", QColor(255, 0, 0)}, {"C", "C", QColor(0, 255, 0)},
    };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m_form->P1->GetChannel(i)->Name(), QLatin1String(channels[i].name));
        QCOMPARE(m_form->P1->GetChannel(i)->TitleText(), QLatin1String(channels[i].title));
        QCOMPARE(m_form->P1->GetChannel(i)->Color(), channels[i].color);
        QCOMPARE(chartPoints(i), 0);
    }
    // each channel's controls are bound by the channel table
    QCOMPARE(m_form->Meter(chV), m_form->VMV);
    QCOMPARE(m_form->Meter(chC), m_form->VMC);
    QCOMPARE(m_form->EnableBox(chA), m_form->PChA);
    QCOMPARE(m_form->EnableBox(chR), m_form->PChR);
}

void TestFormMain::statusBar()
{
    TStatusBar *sb = m_form->SB1;
    // Panel 0 holds "...", panels 1 to 5 hold "0" to "4", and panel 6 starts empty.
    QCOMPARE(sb->PanelCount(), 7);
    const QStringList texts = {"...", "0", "1", "2", "3", "4", ""};
    const int widths[] = {200, 60, 60, 60, 60, 60};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(sb->PanelText(i), texts[i]);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(sb->PanelRect(i, 792).width(), widths[i]);
    QCOMPARE(sb->height(), 19);

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(sb->width(), m_form->width());
    // The status bar sits at the bottom of the central widget, below the canvas's 554 pixels: 554
    // + 19 = 573.
    QCOMPARE(sb->geometry().bottom(), m_form->centralWidget()->height() - 1);
    const int last = sb->PanelRect(6, sb->width()).width();
    m_form->resize(m_form->width() + 100, m_form->height());
    // All width growth goes to the last panel: widening the window by 100 widens panel 6 by 100.
    // QTRY waits for the resize to be laid out.
    QTRY_COMPARE(sb->PanelRect(6, sb->width()).width(), last + 100);
}

void TestFormMain::tabOrder()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    const QList<QWidget *> order = {m_form->P1, m_form->CB1, m_form->S1, m_form->PChA,
                                    m_form->PChV, m_form->PChR, m_form->PChC};
    // TabFocusReason starts the walk at the chart, as if it had been reached by Tab.
    m_form->P1->setFocus(Qt::TabFocusReason);
    for (QWidget *expected : order) {
        QWidget *focus = QApplication::focusWidget();
        // the editable combo box takes focus in its line edit
        if (focus && focus->parentWidget() == m_form->CB1)
            focus = m_form->CB1;
        QCOMPARE(focus, expected);
        // Tab goes to the widget that really has the focus, which is the line edit while on CB1,
        // so the chain continues from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

void TestFormMain::scrollsWhenSmaller()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto *scroll = m_form->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // At the default size the canvas fits, so no horizontal scroll bar shows.
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    // 400 by 300 is smaller than the 792 by 554 canvas in both directions, so both scroll bars
    // must appear.
    m_form->resize(400, 300);
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // the controls keep their places
    QCOMPARE(m_form->S1->geometry(), QRect(452, 508, 200, 41));
}

void TestFormMain::placedRect_data()
{
    // Each row gives a control's default rect, whether it grows with the canvas, the canvas size,
    // and where PlacedRect should put it.
    QTest::addColumn<QRect>("defaultRect");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("placed");
    const QRect chart(4, 4, 785, 373);
    const QRect slider(452, 508, 200, 41);
    QTest::newRow("chart at the default size") << chart << true << QSize(792, 554) << chart;
    // Growing controls take the whole size change: 1192 − 792 = 400 and 854 − 554 = 300, so the
    // chart becomes 785 + 400 by 373 + 300 = 1185 by 673.
    QTest::newRow("chart, wider and taller") << chart << true << QSize(1192, 854) << QRect(4, 4, 1185, 673);
    // Below the default size nothing shrinks; the chart keeps its default rect and the scroll area
    // takes over.
    QTest::newRow("chart, smaller: as at the default") << chart << true << QSize(400, 300) << chart;
    QTest::newRow("panel at the default size") << slider << false << QSize(792, 554) << slider;
    // A fixed control keeps its size and moves down by the height change: 508 + 300 = 808.
    QTest::newRow("panel follows the bottom edge") << slider << false << QSize(1192, 854) << QRect(452, 808, 200, 41);
    // Only extra width leaves a fixed control where it was, since it keeps its x and its distance
    // to the bottom.
    QTest::newRow("panel, only wider: stays") << slider << false << QSize(1192, 554) << slider;
}

void TestFormMain::placedRect()
{
    QFETCH(QRect, defaultRect);
    QFETCH(bool, grows);
    QFETCH(QSize, size);
    QFETCH(QRect, placed);
    // 792 by 554 is the default canvas: the 573-pixel client area less the 19-pixel status bar.
    QCOMPARE(TCanvasLayout::PlacedRect(defaultRect, grows, QSize(792, 554), size), placed);
}

// The window enlarged: the chart takes the extra width and height, the panel below it keeps its
// layout and its distance to the bottom, the status bar stays at the bottom.
void TestFormMain::enlargedWindowGrowsTheChart_data()
{
    // Extra width and height added to the window's default size.
    QTest::addColumn<QSize>("extra");
    QTest::newRow("default") << QSize(0, 0);
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("taller") << QSize(0, 200);
    QTest::newRow("both") << QSize(400, 250);
}

void TestFormMain::enlargedWindowGrowsTheChart()
{
    QFETCH(QSize, extra);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->resize(QSize(792, 573 + m_form->menuBar()->height()) + extra);
    QWidget *canvas = m_form->findChild<QWidget *>(QStringLiteral("Canvas"));
    // QTRY waits for the layout after the resize. The canvas grows by exactly the extra, since the
    // menu bar and status bar keep their heights.
    QTRY_COMPARE(canvas->size(), QSize(792, 554) + extra);
    QCOMPARE(m_form->P1->geometry(), QRect(4, 4, 785 + extra.width(), 373 + extra.height()));
    const struct { QWidget *w; QRect rect; } panel[] = {
        {m_form->VMA, {148, 380, 160, 97}}, {m_form->VMC, {628, 380, 160, 97}}, {m_form->PChV, {308, 480, 97, 19}},
        {m_form->VMUnits, {4, 388, 114, 30}}, {m_form->VMAve, {4, 516, 114, 30}}, {m_form->Label5, {120, 524, 0, 0}},
        {m_form->FBClearD, {152, 506, 99, 45}}, {m_form->CB1, {360, 516, 57, 21}}, {m_form->S1, {452, 508, 200, 41}},
        {m_form->FreeButton1, {688, 506, 99, 45}},
    };
    for (const auto &c : panel) {
        QCOMPARE(c.w->x(), c.rect.x());
        // Each panel control keeps its distance to the canvas bottom. For example, S1 at y 508 is
        // 46 from the bottom, so with 250 extra height it must sit at 758.
        QCOMPARE(canvas->height() - c.w->y(), 554 - c.rect.y());   // the same distance to the bottom
        // Label5's row has an empty rect, so only its position is checked.
        if (!c.rect.isEmpty())
            QCOMPARE(c.w->size(), c.rect.size());
    }
    QCOMPARE(m_form->SB1->geometry().bottom(), m_form->centralWidget()->height() - 1);
    QCOMPARE(m_form->SB1->width(), m_form->width());
}

void TestFormMain::decodedLinesReachTheControls_data()
{
    QTest::addColumn<int>("singlePackets");
    QTest::addColumn<QByteArray>("line");
    // One row for each shared decoder case: its framing setting and the raw line.
    for (const TDecoderCase &c : DecoderCases())
        QTest::newRow(c.name) << c.singlePackets << c.line;
}

// The window shows what the decoder makes of a line: its readings in the registers, on the meters
// (which hold a needle inside their range) and, in multi-field framing, on the chart; the line on
// its panels; and the other panels as they were.
void TestFormMain::decodedLinesReachTheControls()
{
    QFETCH(int, singlePackets);
    QFETCH(QByteArray, line);

    // The case's configuration replaces the global one before the line arrives, so the window
    // decodes with the same settings as the DecodeLine call below.
    ConfigData = DecoderCaseConfig(singlePackets);
    // Panel 6 is preset, so a line that should not reach it can be told from one that does.
    m_form->SB1->SetPanelText(6, QStringLiteral("previous"));
    receive(line);

    // The expected outcome comes from DecodeLine itself, so this test checks how the window
    // applies the decoder's result, not the decoding.
    TDecodedLine decoded;
    DecodeLine(line.constData(), ConfigData, decoded);
    // Null for every channel the line gave no reading for. Those channels must keep their start
    // values.
    const TReading *reading[kChannelCount] = {};
    for (int i = 0; i < decoded.ReadingCount; ++i)
        reading[decoded.Readings[i].Channel] = &decoded.Readings[i];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const TReading *r = reading[ch];
        TVrMeter *meter = m_form->Meter(TChannel(ch));
        QCOMPARE(Stats.Count[ch], r ? 1 : 0);
        QCOMPARE(Stats.Current[ch], r ? r->Value : 0.0);
        const int atStart = std::max(0, meter->MinValue());
        // The needle is clamped into the meter's range. For example, a V reading of 500 shows at
        // 20.
        QCOMPARE(meter->Position(), r ? std::clamp(r->MeterPosition, meter->MinValue(), meter->MaxValue()) : atStart);
        // Points reach the chart only in multi-field framing. Single-packet readings update the
        // registers and meters only.
        const bool charted = r && decoded.Framing == TFraming::MultiField;
        QCOMPARE(chartPoints(ch), charted ? 1 : 0);
        if (charted)
            QCOMPARE(m_form->P1->GetChannel(ch)->Y(0), r->Value);
    }
    const QStringList start = {"...", "0", "1", "2", "3", "4", "previous"};
    for (int p = 1; p <= 6; ++p) {
        // A panel shows the line only when it is the decoder's line panel, or the packet panel
        // with ShowsPacket set. Every other panel keeps its start text.
        const bool shows = p == decoded.LinePanel || (p == kPacketPanel && decoded.ShowsPacket);
        QCOMPARE(m_form->SB1->PanelText(p), shows ? QString::fromLatin1(line) : start[p]);
    }
    // the panel is refreshed after every line, whatever it held
    QCOMPARE(m_form->VMUnits->Text(), QStringLiteral("V"));
    // After the line is handled, the receive buffer is empty and its first byte is NUL again.
    QCOMPARE(RxCount, 0);
    QCOMPARE(RxLine[0], '\0');
}

void TestFormMain::enableBoxesGateChartPoints()
{
    ConfigData.SetA(0, 0, 1.0, 0);
    ConfigData.SetV(0, 0, 1.0, 0);
    // Unchecking A's box marks the channel disabled on the chart; V's stays enabled.
    m_form->PChA->SetChecked(false);
    QVERIFY(!m_form->P1->ChannelEnabled(chA));   // struck out in the legend
    QVERIFY(m_form->P1->ChannelEnabled(chV));
    receive("V00001A00002");
    receive("V00003A00004");
    // Both multi-field lines charted V twice; A got no points while unchecked.
    QCOMPARE(chartPoints(0), 2);
    QCOMPARE(chartPoints(1), 0);
    // the registers and the meter go on without the chart
    QCOMPARE(Stats.Count[chA], 2);
    // The meter shows A's last reading, 4, even though the chart skipped it.
    QCOMPARE(m_form->VMA->Position(), 4);
    m_form->PChA->SetChecked(true);
    // Once rechecked, the next A reading is charted again, as the chart's first A point.
    receive("A00005");
    QCOMPARE(chartPoints(1), 1);
    QCOMPARE(m_form->P1->GetChannel(1)->Y(0), 5.0);
}

// A reading that is no number moves nothing; an infinite one is charted and shown as the
// registers keep it, the largest finite double.
void TestFormMain::nonFiniteReadingsAsTheRegistersTakeThem()
{
    ConfigData.SetV(0, 0, 1.0, 0);
    receive("V00007");
    // With a multiplier of 0, the infinite reading below becomes NaN.
    ConfigData.SetV(0, 0, 0.0, 0);   // 0 times an infinity is no number
    receive("V9e999");
    // The NaN reading is dropped: count, needle and chart all stay as the 7 left them.
    QCOMPARE(Stats.Count[chV], 1);
    QCOMPARE(m_form->VMV->Position(), 7);
    QCOMPARE(chartPoints(chV), 1);

    // -9e99 × 1e300 = -9e399 overflows to negative infinity.
    ConfigData.SetV(0, 0, 1e300, 0);   // beyond a double: an infinity
    receive("V-9e99");
    // The registers keep negative infinity as -DBL_MAX, and the chart receives the same value.
    QCOMPARE(Stats.Current[chV], -DBL_MAX);
    // The needle is clamped to the V meter's lower end, 0.
    QCOMPARE(m_form->VMV->Position(), 0);
    QCOMPARE(chartPoints(chV), 2);
    QCOMPARE(m_form->P1->GetChannel(chV)->Y(1), -DBL_MAX);
    // Averaging 7 and -DBL_MAX still gives a finite mean: about -DBL_MAX / 2.
    QVERIFY(std::isfinite(Stats.Average[chV]));
}

void TestFormMain::needlePinnedAtRangeEnd()
{
    ConfigData.SetV(0, 0, 1.0, 0);
    receive("V00500");
    // The V meter tops out at 20; the registers and the chart keep the true 500.
    QCOMPARE(m_form->VMV->Position(), 20);
    QCOMPARE(Stats.Current[chV], 500.0);
    QCOMPARE(Stats.Max[chV], 500.0);
    QCOMPARE(m_form->P1->GetChannel(0)->Y(0), 500.0);
    // An infinite reading with multiplier 1 also pins the needle at the top of the range.
    receive("V9e999");
    QCOMPARE(m_form->VMV->Position(), 20);
}

void TestFormMain::damagedFramingSwitch()
{
    // Two single packets and 2 decimals for V. The trailing "P1" makes this line fail to decode as
    // any reading.
    ConfigData.SetSinglePackets(2);
    ConfigData.SetV(0, 0, 1.0, 2);
    receive("V00123P1");
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QCOMPARE(Stats.Count[ch], 0);
        QCOMPARE(chartPoints(ch), 0);
    }
    QCOMPARE(m_form->VMV->Position(), 0);
    // Panel 5 keeps its start text "4", while panel 6 is emptied.
    QCOMPARE(m_form->SB1->PanelText(5), QStringLiteral("4"));
    QCOMPARE(m_form->SB1->PanelText(6), QString());
    // Display still ran
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("0.00"));
}

void TestFormMain::longLineDecodesFirst255()
{
    ConfigData.SetR(0, 0, 1.0, 0);
    ConfigData.SetC(0, 0, 1.0, 0);
    // A 600-character line of filler with readings placed before and after the 255th character.
    QByteArray line(600, 'x');
    // Characters 248 to 253 end inside the first 255, so R is decoded.
    line.replace(248, 6, "R00042");  // inside the first 255 characters
    // Starts at 400, past the 255 characters decoded, so C is never seen.
    line.replace(400, 6, "C00077");  // beyond them
    receive(line);
    QCOMPARE(Stats.Current[chR], 42.0);
    QCOMPARE(Stats.Count[chC], 0);
    // Panel 6 shows only the first 255 characters, the same part that was decoded.
    QCOMPARE(m_form->SB1->PanelText(6), QString::fromLatin1(line.left(255)));
    QCOMPARE(RxCount, 0);
}

void TestFormMain::multipliersAndFramingFollowTheRecord()
{
    // The third setting scales readings: 10 × 2 = 20.
    ConfigData.SetC(0, 0, 2.0, 0);
    receive("C00010");
    QCOMPARE(Stats.Current[chC], 20.0);
    // Changing the record between lines takes effect at once: 10 × 0.5 = 5.
    ConfigData.SetC(0, 0, 0.5, 0);
    ConfigData.SetSinglePackets(1);
    receive("C00010");
    QCOMPARE(Stats.Current[chC], 5.0);
    // In single-packet framing the C line appears on panel 4.
    QCOMPARE(m_form->SB1->PanelText(4), QStringLiteral("C00010"));
    // Only the first, multi-field line was charted; the single-packet one added no point.
    QCOMPARE(chartPoints(3), 1);
}

void TestFormMain::display_data()
{
    // item is the combo-box index to show; decimals applies to every channel.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QStringList>("texts");  // Units, Curr, Min, Max, Ave
    QTest::addColumn<QString>("shownCurrent");
    // V readings 2 and 12.6 give an average of (2 + 12.6) / 2 = 7.30. Min shows 0.00 even though
    // both readings are above it.
    QTest::newRow("V, 2 decimals") << 0 << 2 << QStringList{"V", "12.60", "0.00", "12.60", "7.30"} << "12.60";
    // A readings -3 and 12.6 with 0 decimals: max 13 and average 4.8, shown as 5.
    QTest::newRow("A, 0 decimals") << 1 << 0 << QStringList{"A", "13", "-3", "13", "5"} << "13";
    // The RPM item shows "R" as its unit.
    QTest::newRow("RPM shows R") << 2 << 1 << QStringList{"R", "1800.0", "0.0", "1800.0", "1800.0"} << "1800.0";
    // "99999.000" has 9 characters, but the current display shows only "99999.0", its first 7.
    QTest::newRow("C shows C, long text cut")
        << 3 << 3 << QStringList{"C", "99999.000", "0.000", "99999.000", "99999.000"} << "99999.0";
}

void TestFormMain::display()
{
    QFETCH(int, item);
    QFETCH(int, decimals);
    QFETCH(QStringList, texts);
    QFETCH(QString, shownCurrent);
    // Single packets, so each short line below carries one reading for one channel.
    ConfigData.SetSinglePackets(1);
    ConfigData.SetV(0, 0, 1.0, decimals);
    ConfigData.SetA(0, 0, 1.0, decimals);
    ConfigData.SetR(0, 0, 1.0, decimals);
    ConfigData.SetC(0, 0, 1.0, decimals);
    // Chosen before any line, so every refresh shows the chosen channel.
    m_form->CB1->setCurrentIndex(item);
    for (const char *line : {"V2", "V12.6", "A-3", "A12.6", "R1800", "C99999"})
        receive(line);
    QCOMPARE(m_form->VMUnits->Text(), texts[0]);
    QCOMPARE(m_form->VMCurrent->Text(), texts[1]);
    QCOMPARE(m_form->VMMin->Text(), texts[2]);
    QCOMPARE(m_form->VMMax->Text(), texts[3]);
    QCOMPARE(m_form->VMAve->Text(), texts[4]);
    QCOMPARE(m_form->VMCurrent->ShownText(), shownCurrent);
}

void TestFormMain::chooserShowsAtNextRefresh()
{
    ConfigData.SetSinglePackets(1);
    ConfigData.SetV(0, 0, 1.0, 0);
    ConfigData.SetR(0, 0, 1.0, 0);
    receive("V00007");
    receive("R01500");
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("7"));
    // Choosing RPM alone refreshes nothing; the displays keep V's figures until the next line.
    m_form->CB1->setCurrentIndex(2);
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("7"));
    QCOMPARE(m_form->VMUnits->Text(), QStringLiteral("V"));
    // "P1" carries no R reading, yet its arrival refreshes the panel with R's stored 1500.
    receive("P1");
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("1500"));
    QCOMPARE(m_form->VMUnits->Text(), QStringLiteral("R"));
}

void TestFormMain::chooserWithoutItemKeepsPanel()
{
    ConfigData.SetSinglePackets(1);
    ConfigData.SetV(0, 0, 1.0, 0);
    receive("V00007");
    // Text that matches no item leaves no index selected.
    m_form->CB1->setEditText(QStringLiteral("xyz"));
    QCOMPARE(m_form->CB1->ItemIndex(), -1);
    receive("V00009");
    // With no item selected, the panel keeps the 7 while the registers take the 9.
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("7"));
    QCOMPARE(Stats.Current[chV], 9.0);
    // The lowercase "v" still selects item 0, "V".
    m_form->CB1->setEditText(QStringLiteral("v"));
    QCOMPARE(m_form->CB1->ItemIndex(), 0);
    receive("V00011");
    // The next line then refreshes the panel again, with 11.
    QCOMPARE(m_form->VMCurrent->Text(), QStringLiteral("11"));
}

void TestFormMain::byteStreamsThroughPort_data()
{
    // Each row gives the chunks written to the device in order, and each channel's expected count
    // and last value at the end.
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<int>>("counts");   // readings per channel V, A, R, C at the end
    QTest::addColumn<QList<double>>("currents");
    using W = QList<QByteArray>;
    using I = QList<int>;
    using D = QList<double>;
    // CR ends a line, so one write can carry two lines.
    QTest::newRow("two lines at once") << W{"V00123\r\nA00045\r"} << I{1, 1, 0, 0} << D{123, 45, 0, 0};
    // Lines are joined across writes that cut them mid-reading.
    QTest::newRow("split over writes") << W{"V00", "123\r\nA000", "45\r"} << I{1, 1, 0, 0} << D{123, 45, 0, 0};
    // An ETX right after a CR adds no second reading.
    QTest::newRow("CR then ETX counts once") << W{"V00123\r\x03"} << I{1, 0, 0, 0} << D{123, 0, 0, 0};
    // The explicit size keeps the embedded NUL. With NUL and line feeds dropped, the bytes join
    // into V00123.
    QTest::newRow("NUL and line feeds") << W{QByteArray("\nV0\0" "01\n23\r", 11)} << I{1, 0, 0, 0} << D{123, 0, 0, 0};
    // ETX ends a multi-field line sent in three pieces, giving one reading on each of the four
    // channels.
    QTest::newRow("multi-field line in pieces") << W{"V00001A000", "02R00003", "C00004\x03"} << I{1, 1, 1, 1} << D{1, 2, 3, 4};
    // The 100000 z bytes yield no reading, and the line after the next CR is still decoded.
    QTest::newRow("overlong line, then a good one")
        << W{QByteArray(100000, 'z'), "\rR00099\r"} << I{0, 0, 1, 0} << D{0, 0, 99, 0};
    // 500 lines of 7 bytes make 3500 bytes in one write, and every one of them must be counted.
    QTest::newRow("more than the receive chunk at once")
        << W{QByteArray("C00001\r").repeated(500)} << I{0, 0, 0, 500} << D{0, 0, 0, 1};
}

void TestFormMain::byteStreamsThroughPort()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<int>, counts);
    QFETCH(QList<double>, currents);

    // Multiplier 1 and 0 decimals on every channel, so each current equals the number on the wire.
    ConfigData.SetV(0, 0, 1.0, 0);
    ConfigData.SetA(0, 0, 1.0, 0);
    ConfigData.SetR(0, 0, 1.0, 0);
    ConfigData.SetC(0, 0, 1.0, 0);
    Pty device;
    QVERIFY(device.isOpen());
    // The port opens the pseudo-terminal's slave side, while the test writes to the master.
    m_form->CP1->SetPort(device.slavePath());
    // a pseudo-terminal carries 8 data bits without parity, whatever it is asked for
    m_form->CP1->SetDataBits(dbEight);
    m_form->CP1->Open();
    QVERIFY(m_form->CP1->Connected());

    int expectedBytes = 0;
    // Each RxChar carries a byte count as its first argument; the sum tells when a write has been
    // read completely.
    QSignalSpy events(m_form->CP1, &TComPort::RxChar);
    for (const QByteArray &w : writes) {
        QVERIFY(device.write(w));
        expectedBytes += int(w.size());
        // each write is taken whole before the next goes out, so lines really arrive split
        QTRY_COMPARE_WITH_TIMEOUT(
            [&] { int n = 0; for (const auto &e : events) n += e.at(0).toInt(); return n; }(),
            expectedBytes, 5000);
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QCOMPARE(Stats.Count[ch], counts[ch]);
        QCOMPARE(Stats.Current[ch], currents[ch]);
    }
    // Closes the port before the pseudo-terminal is destroyed at the end of the scope.
    m_form->CP1->Close();
}

QTEST_MAIN(TestFormMain)
#include "tst_formmain.moc"
