// The configuration dialog against real "Cfg" files in a temporary working directory: its layout
// and keyboard, what it shows for a record, what Ok writes back byte by byte, and that Cancel and
// the close box store nothing. Runs in a German locale, so numbers must keep their point.
#include "config/ConfigData.h"
#include "windows/FormConfig.h"
#include "config/MultiplierText.h"
#include "widgets/FormFont.h"
#include "widgets/FreeButton.h"
#include "widgets/LimitEdit.h"
#include "widgets/RadioGroup.h"
#include "CfgBytes.h"
#include "Fixtures.h"
#include "LocaleFixture.h"
#include "PtyFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Both long constants are expected texts for multipliers whose three-decimal form reads back to
// the same double, so MultiplierText prints every integer digit instead of switching to an
// exponent; the multiplierText and multipliers rows use them.
constexpr const char *kHugeText =   // "%.3f" of 1e99
    "999999999999999967336168804116691273849533185806555472917961779471295845921727862608739868455469056.000";
// The same check at the far end of the range: -DBL_MAX printed with three decimals is its exact
// integer expansion, and multipliers expects this text again on the next showing after Ok has
// stored it.
constexpr const char *kLargestText =   // "%.3f" of -DBL_MAX
    "-179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878"
    "171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075"
    "868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026"
    "184124858368.000";

// Reads the whole "Cfg" file by its relative name. A file that cannot be opened gives an empty
// array, so a missing file makes the caller's comparison fail rather than this helper.
QByteArray cfgBytes()
{
    QFile file(QStringLiteral("Cfg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters: without it, a shorter image written over a longer file would keep the old
// tail. QVERIFY and QCOMPARE here return only from this helper; the failure is still recorded, but
// the calling test goes on.
void writeCfg(const QByteArray &bytes)
{
    QFile file(QStringLiteral("Cfg"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The raw bytes of the global record, kSize of them, so a test can compare the record and the file
// byte for byte.
QByteArray image()
{
    return QByteArray(reinterpret_cast<const char *>(ConfigData.Image()), TConfigData::kSize);
}

// Builds a 32-bit value with the byte at offset as the lowest byte, whatever the host order. For
// example, bytes 04 00 00 00 give 4 and FF FF FF FF give -1.
int32_t int32In(const QByteArray &bytes, int offset)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | uint8_t(bytes[offset + i]);
    return int32_t(u);
}

// Reads 8 bytes at offset, lowest first, then copies the bits into a double without converting the
// value. NaN payloads, -0.0 and subnormals therefore come back exactly as the file holds them.
double doubleIn(const QByteArray &bytes, int offset)
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | uint8_t(bytes[offset + i]);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// A file with something in every field, out-of-range choices and switch bytes among them, and
// bytes the program never writes that are not zero: Port "12" with stale bytes after its NUL,
// and the unused bytes 37-39 and 121-127.
QByteArray sampleFile()
{
    // TConfigData is built and saved through its own setters, so the field offsets come from the
    // class. The bytes are then patched directly to add the values the setters do not produce.
    TConfigData c;
    c.SetPort("12");
    // Speed 9 and parity -7 lie outside their groups' items, so the dialog shows the last speed
    // (index 4) and no parity. okWithoutChanges expects exactly those shown values to be written
    // back.
    c.SetLine(9, -7, 1, 1);
    c.SetPolling(2);
    // The switch bytes are 7 and 5 rather than 1. The check boxes show them checked, and
    // okWithoutChanges expects Ok to store 1 in both.
    c.SetSimulation(7);
    c.SetSinglePackets(5);
    // 1.23456 does not survive as three decimals, so EditVMult takes the fewest-digits path. The
    // other multipliers (0.25, 2.0, -1.5) show as "0.250", "2.000" and "-1.500".
    c.SetV(-5, 20, 1.23456, 2);
    c.SetA(0, 30, 0.25, 1);
    c.SetR(100, 3000, 2.0, 0);
    c.SetC(-20, 120, -1.5, 3);
    c.Save("Cfg");
    QByteArray bytes = cfgBytes();
    // "12" and its NUL take bytes 0 to 2. Bytes 3 and 15 still lie inside the 16-byte port field,
    // which a shown-and-kept port must not clear.
    bytes[3] = 'Z';
    bytes[15] = 'Q';
    // Each unused byte gets a value that depends on its index, so a byte that is cleared or moved
    // shows up in the byte comparison.
    for (int i = 37; i <= 39; ++i)
        bytes[i] = char(0xA0 + i);
    for (int i = 121; i <= 127; ++i)
        bytes[i] = char(0x80 + i);
    // The file on disk now holds the patched bytes, and the same array is returned so tests can
    // compare against it.
    writeCfg(bytes);
    return bytes;
}

// Counts checked buttons: 0 means the group shows no choice, and 1 means one choice; tests use it
// to tell "none" from "first item".
int checkedButtons(const TRadioGroup *group)
{
    int n = 0;
    for (int i = 0; i < group->Count(); ++i)
        n += group->Button(i)->isChecked() ? 1 : 0;
    return n;
}

// One key click for each character of text, sent to whatever widget the list is simulated on.
QTestEventList keys(const QString &text)
{
    QTestEventList events;
    events.addKeyClicks(text);
    return events;
}

// Splits each combination into key and modifiers, so a row can list ctrl | Qt::Key_A beside plain
// keys.
QTestEventList keys(std::initializer_list<QKeyCombination> combinations)
{
    QTestEventList events;
    for (QKeyCombination c : combinations)
        events.addKeyClick(c.key(), c.keyboardModifiers());
    return events;
}

} // namespace

// init gives each test a fresh folder, a zeroed global record and a new dialog, so no "Cfg" file
// or record state passes from one test to the next.
class TestFormConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Layout and keyboard tests; none of them loads a sample file.
    void window();
    void geometry_data();
    void geometry();
    void captions_data();
    void captions();
    void labels_data();
    void labels();
    void buttons();
    void radioItemsSpreadEvenly();
    void typingLimits_data();
    void typingLimits();
    void keysDoNotClose_data();
    void keysDoNotClose();
    void keyboardOrder();
    void portListFillsTheComField();
    void radioGroupKeysAndSignals();

    // What a showing reads from "Cfg", and what Ok, Cancel and the close box write.
    void firstOpening();
    void okWithoutChanges();
    void multiplierText_data();
    void multiplierText();
    void okKeepsEveryMultiplier_data();
    void okKeepsEveryMultiplier();
    void choices_data();
    void choices();
    void port_data();
    void port();
    void integers_data();
    void integers();
    void multipliers_data();
    void multipliers();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void cancelKeepsWhatWasShown();

    // Typing limits, clipboard and the live warnings.
    void typing_data();
    void typing();
    void saysWhatMakesNoSense();

private:
    // Shows the dialog and waits until its window is active, because keyboard tests need real
    // focus. Callers wrap it in QVERIFY, so a window that never activates fails the test.
    bool showForm();
    // Finds an edit by object name; it returns null for a name the dialog does not have.
    TLimitEdit *edit(const QString &name) const { return m_form->findChild<TLimitEdit *>(name); }

    // Held for the whole test case: it is entered once in initTestCase, and all number texts are
    // checked under it.
    GermanLocale m_locale;
    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TFormConfig> m_form;
};

// A failure in initTestCase stops QtTest from running any test, so a machine without de_DE skips
// everything with this message.
void TestFormConfig::initTestCase()
{
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestFormConfig::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    // The global record is reset because the dialog reads and writes it. firstOpening relies on a
    // fresh record being all zero bytes.
    ConfigData = TConfigData();
    m_form = std::make_unique<TFormConfig>();
    // Points the global at this test's dialog. cleanup clears it before the dialog is destroyed,
    // so it never refers to a deleted dialog.
    FormConfig = m_form.get();
}

void TestFormConfig::cleanup()
{
    FormConfig = nullptr;
    m_form.reset();
    // The folder goes last, after the dialog that may still hold files in it.
    m_folder.reset();
}

bool TestFormConfig::showForm()
{
    m_form->show();
    return QTest::qWaitForWindowActive(m_form.get());
}

void TestFormConfig::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Config"));
    QCOMPARE(m_form->objectName(), QStringLiteral("FormConfig"));
    QCOMPARE(m_form->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY(!m_form->isSizeGripEnabled());
    QCOMPARE(m_form->font().pixelSize(), 11);
    QCOMPARE(m_form->font().families(), FormFontFamilies());
    QVERIFY(m_form->autoFillBackground());
    // The window background takes the button colour, so the dialog paints as one flat face.
    QCOMPARE(m_form->palette().color(QPalette::Window), m_form->palette().color(QPalette::Button));

    QVERIFY(showForm());
    // Minimum and maximum both equal the size, so the dialog cannot be resized. The resize to
    // 700×400 below must leave it at 506×209.
    QCOMPARE(m_form->size(), QSize(506, 209));
    QCOMPARE(m_form->minimumSize(), QSize(506, 209));
    QCOMPARE(m_form->maximumSize(), QSize(506, 209));
    m_form->resize(700, 400);
    QCOMPARE(m_form->size(), QSize(506, 209));
}

void TestFormConfig::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");
    // Each row gives the object name, the parent's object name and the expected rectangle in
    // parent coordinates.
    const struct { const char *name, *parent; int x, y, w, h; } rows[] = {
        {"GroupBox1", "FormConfig", 0, 0, 177, 97},
        {"EditC1", "GroupBox1", 64, 20, 41, 21},
        {"CBSim", "GroupBox1", 12, 44, 93, 17},
        {"CBSingle", "GroupBox1", 12, 68, 93, 17},
        {"RGVelocita", "FormConfig", 0, 100, 73, 105},
        {"RGData", "FormConfig", 76, 100, 49, 53},
        {"RGstop", "FormConfig", 76, 156, 49, 49},
        {"RGParita", "FormConfig", 128, 100, 49, 105},
        {"RGPolling", "FormConfig", 180, 0, 89, 205},
        {"GroupBox2", "FormConfig", 272, 0, 233, 157},
        {"FBAnnulla", "FormConfig", 274, 160, 99, 45},
        {"FBOk", "FormConfig", 404, 160, 99, 45},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent) << QRect(r.x, r.y, r.w, r.h);
    // the channel grid
    const char tags[] = {'V', 'A', 'R', 'C'};
    const struct { const char *column; int left, width; } columns[] = {
        {"Min", 32, 37}, {"Max", 76, 37}, {"Mult", 120, 37}, {"Dec", 160, 17}};
    for (int row = 0; row < 4; ++row) {
        for (const auto &c : columns) {
            // The name is built from parts, for example "Edit" + 'R' + "Mult" gives "EditRMult".
            // It serves both as the row tag and as the object name searched.
            const QString name = QStringLiteral("Edit") + QLatin1Char(tags[row]) + QLatin1String(c.column);
            QTest::newRow(qPrintable(name)) << name << QStringLiteral("GroupBox2")
                                            << QRect(c.left, 44 + 24 * row, c.width, 21);
        }
    }
}

void TestFormConfig::geometry()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    // Geometry is read after showing, and isVisible is checked too, so a widget that is laid out
    // but hidden still fails.
    QVERIFY(showForm());
    auto *w = m_form->findChild<QWidget *>(name);
    QVERIFY(w);
    // The parent is matched by object name, so a widget moved to another group fails even if its
    // rectangle is the same.
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), rect);
    QVERIFY(w->isVisible());
}

void TestFormConfig::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("GroupBox1") << "GroupBox1" << "Communications" << QStringList();
    QTest::newRow("Label3") << "Label3" << "COM" << QStringList();
    QTest::newRow("CBSim") << "CBSim" << "Simulation" << QStringList();
    QTest::newRow("CBSingle") << "CBSingle" << "Single packets" << QStringList();
    QTest::newRow("RGVelocita") << "RGVelocita" << "Speed" << QStringList{"19200", "9600", "4800", "2400", "1200"};
    QTest::newRow("RGData") << "RGData" << "Bit" << QStringList{"7", "8"};
    QTest::newRow("RGstop") << "RGstop" << "Stop" << QStringList{"1", "2"};
    QTest::newRow("RGParita") << "RGParita" << "Parity" << QStringList{"N", "E", "O"};
    QTest::newRow("RGPolling") << "RGPolling" << "Sample time (s)" << QStringList{"1", "2", "5", "10", "30", "60"};
    QTest::newRow("GroupBox2") << "GroupBox2" << "Instruments" << QStringList();
    QTest::newRow("FBAnnulla") << "FBAnnulla" << "Cancel" << QStringList();
    QTest::newRow("FBOk") << "FBOk" << "Ok" << QStringList();
}

void TestFormConfig::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, items);
    auto *w = m_form->findChild<QWidget *>(name);
    QVERIFY(w);
    QString shown;
    // The first cast that succeeds decides which text is read. A widget of none of these types
    // leaves shown empty, which fails unless the expected caption is empty.
    if (auto *b = qobject_cast<TFreeButton *>(w))
        shown = b->Caption();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *c = qobject_cast<QCheckBox *>(w))
        shown = c->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    QCOMPARE(shown, caption);
    auto *group = qobject_cast<TRadioGroup *>(w);
    // Widgets that are not radio groups must expect no items.
    QCOMPARE(group ? group->Items() : QStringList(), items);
    // Runs only when group is non-null, because a non-empty items list with no group already fails
    // the comparison above. Each button's text must match the item at its index.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(group->Button(i)->text(), items.at(i));
}

void TestFormConfig::labels_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("COM") << "GroupBox1" << "COM" << QPoint(12, 24);
    QTest::newRow("Min") << "GroupBox2" << "Min" << QPoint(32, 28);
    QTest::newRow("Max") << "GroupBox2" << "Max" << QPoint(76, 28);
    QTest::newRow("Mult") << "GroupBox2" << "Mult" << QPoint(120, 28);
    QTest::newRow("Dec") << "GroupBox2" << "Dec" << QPoint(160, 28);
    QTest::newRow("ID") << "GroupBox2" << "ID" << QPoint(200, 32);
    QTest::newRow("V") << "GroupBox2" << "V" << QPoint(4, 48);
    QTest::newRow("A") << "GroupBox2" << "A" << QPoint(4, 72);
    QTest::newRow("R") << "GroupBox2" << "R" << QPoint(4, 96);
    QTest::newRow("C") << "GroupBox2" << "C" << QPoint(4, 120);
}

void TestFormConfig::labels()
{
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QPoint, pos);
    auto *box = m_form->findChild<QGroupBox *>(parent);
    QVERIFY(box);
    QList<QLabel *> found;
    // Only direct children of the box are searched, so a label nested inside another widget of the
    // box is not counted.
    for (QLabel *l : box->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (l->text() == text)
            found << l;
    }
    // Exactly one label may carry the text: a missing label or a duplicate both fail.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->pos(), pos);
    // The label must be at least as wide as its text in its own font, so the text is never
    // clipped.
    QVERIFY(found.first()->width() >= found.first()->fontMetrics().horizontalAdvance(text));
}

void TestFormConfig::buttons()
{
    const struct { TFreeButton *button; QColor color; TFreeButton::TPicture picture; } rows[] = {
        {m_form->FBAnnulla, QColor(0x80, 0x00, 0x00), TFreeButton::TPicture::Cross},
        {m_form->FBOk, QColor(0x00, 0x80, 0x00), TFreeButton::TPicture::Tick},
    };
    for (const auto &r : rows) {
        QCOMPARE(r.button->DrawColor(), r.color);
        QCOMPARE(r.button->BackColor(), QColor(212, 208, 200));
        QCOMPARE(r.button->Picture(), r.picture);
        QCOMPARE(r.button->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(r.button->font().pixelSize(), 13);
        // The buttons take no focus, which keeps them out of the Tab order checked in
        // keyboardOrder.
        QCOMPARE(r.button->focusPolicy(), Qt::NoFocus);
    }
}

void TestFormConfig::radioItemsSpreadEvenly()
{
    // caption 13 high: the 105 - 14 - 4 pixels below it shared by five items
    QCOMPARE(TRadioGroup::ItemRect(QSize(73, 105), 13, 5, 0), QRect(8, 14, 63, 17));
    // Items are 17 high and follow each other, so item 4 starts at 14 + 4 × 17 = 82 and ends at
    // 98, inside the height of 105.
    QCOMPARE(TRadioGroup::ItemRect(QSize(73, 105), 13, 5, 4), QRect(8, 82, 63, 17));
    // An index equal to the count, or a group with no items, gives an empty rectangle instead of
    // one outside the group.
    QCOMPARE(TRadioGroup::ItemRect(QSize(73, 105), 13, 5, 5), QRect());
    QCOMPARE(TRadioGroup::ItemRect(QSize(73, 105), 13, 0, 0), QRect());

    // Each real group's buttons must sit exactly where ItemRect puts them for the group's own size
    // and font height. They must lie below the caption and inside the group, and be tall enough
    // for their own text.
    for (TRadioGroup *g : {m_form->RGVelocita, m_form->RGData, m_form->RGstop, m_form->RGParita, m_form->RGPolling}) {
        const int captionHeight = g->fontMetrics().height();
        for (int i = 0; i < g->Count(); ++i) {
            const QRect r = g->Button(i)->geometry();
            QCOMPARE(r, TRadioGroup::ItemRect(g->size(), captionHeight, g->Count(), i));
            QVERIFY2(r.top() > captionHeight && r.bottom() < g->height(), qPrintable(g->objectName()));
            QVERIFY(r.height() >= g->Button(i)->fontMetrics().height());
        }
    }
}

void TestFormConfig::typingLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    // The port edit allows typing only one character, even though a loaded port such as "12" is
    // longer.
    QTest::newRow("EditC1") << "EditC1" << 1;
    for (const char *tag : {"V", "A", "R", "C"}) {
        const QString e = QStringLiteral("Edit") + QLatin1String(tag);
        QTest::newRow(qPrintable(e + "Min")) << e + "Min" << 5;
        QTest::newRow(qPrintable(e + "Max")) << e + "Max" << 5;
        QTest::newRow(qPrintable(e + "Mult")) << e + "Mult" << 7;
        QTest::newRow(qPrintable(e + "Dec")) << e + "Dec" << 1;
    }
}

void TestFormConfig::typingLimits()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    TLimitEdit *e = edit(name);
    QVERIFY(e);
    QCOMPARE(e->TypingLimit(), limit);
    // a cutting maxLength would lose program-set text
    QCOMPARE(e->maxLength(), QLineEdit().maxLength());
}

void TestFormConfig::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Keypad Enter is sent with KeypadModifier, as a real keypad key arrives.
    QTest::addColumn<QString>("target");   // the dialog itself when empty
    QTest::newRow("Escape in the port edit") << int(Qt::Key_Escape) << 0 << "EditC1";
    QTest::newRow("Escape to the dialog") << int(Qt::Key_Escape) << 0 << "";
    QTest::newRow("Return in the port edit") << int(Qt::Key_Return) << 0 << "EditC1";
    QTest::newRow("Return on a check box") << int(Qt::Key_Return) << 0 << "CBSim";
    QTest::newRow("keypad Enter in a Mult edit") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "EditVMult";
    QTest::newRow("Return to the dialog") << int(Qt::Key_Return) << 0 << "";
}

void TestFormConfig::keysDoNotClose()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, target);
    QVERIFY(showForm());
    QWidget *w = target.isEmpty() ? m_form.get() : m_form->findChild<QWidget *>(target);
    QVERIFY(w);
    w->setFocus();
    // The key goes to the focused target. After it, the dialog must still be visible and no "Cfg"
    // file may exist, so neither an accept nor a reject was triggered by the key.
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(m_form->isVisible());
    QVERIFY(!QFile::exists(QStringLiteral("Cfg")));
}

void TestFormConfig::keyboardOrder()
{
    TConfigData c;
    c.SetLine(2, -7, 1, 0);   // Speed 4800, no parity shown
    c.Save("Cfg");
    QVERIFY(showForm());
    TFormConfig &f = *m_form;
    // The expected Tab order: the port edit and check boxes first, then the groups with Parity
    // before Data and Stop, then Polling. Next come Min, Max and Mult across the rows V to C, and
    // the Dec column last.
    const QList<QWidget *> order = {
        f.EditC1, f.CBSim, f.CBSingle, f.RGVelocita, f.RGParita, f.RGData, f.RGstop, f.RGPolling,
        f.EditVMin, f.EditVMax, f.EditVMult, f.EditAMin, f.EditAMax, f.EditAMult,
        f.EditRMin, f.EditRMax, f.EditRMult, f.EditCMin, f.EditCMax, f.EditCMult,
        f.EditVDec, f.EditADec, f.EditRDec, f.EditCDec};
    QCOMPARE(QApplication::focusWidget(), f.EditC1);
    for (QWidget *expected : order) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // a radio group is entered at its chosen item, or at its first when none is chosen
        if (auto *group = qobject_cast<TRadioGroup *>(focus->parentWidget())) {
            // Speed holds 2, so its group is entered at button 2. Parity shows none (-1), so
            // std::max gives button 0.
            QCOMPARE(focus, group->Button(std::max(group->ItemIndex(), 0)));
            focus = group;
        }
        QCOMPARE(focus, expected);
        // Tab is sent to the widget that has focus now, not to the expected one, so a wrong order
        // shows up at the next comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Tab from EditCDec wraps back to the first widget, and Backtab from it goes back to the last.
    QCOMPARE(QApplication::focusWidget(), f.EditC1);   // round again
    QTest::keyClick(f.EditC1, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.EditCDec);
    // Tabbing through the groups changes no choice: speed stays 2, and parity stays none even
    // though its button 0 had focus.
    QCOMPARE(f.RGVelocita->ItemIndex(), 2);
    QCOMPARE(f.RGParita->ItemIndex(), -1);
}

void TestFormConfig::radioGroupKeysAndSignals()
{
    QVERIFY(showForm());
    TRadioGroup *g = m_form->RGParita;
    QSignalSpy spy(g, &TRadioGroup::ItemIndexChanged);
    // With no file, the showing has put Parity at item 0, so going to -1 is a change. It emits
    // exactly once, with -1.
    g->SetItemIndex(-1);
    QCOMPARE(checkedButtons(g), 0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst().value(0).toInt(), -1);
    // Setting -1 again is no change and emits nothing, and neither does 7, which selects nothing.
    // The spy stays empty.
    g->SetItemIndex(-1);
    g->SetItemIndex(7);   // no item 7: the widget selects none, the dialog clamps before it asks
    QCOMPARE(spy.size(), 0);

    // with none chosen, the arrows start from the item that has the focus
    g->Button(0)->setFocus(Qt::TabFocusReason);
    // The arrows wrap within the three items: from 0, Down gives 1 and Right gives 2. Down then
    // wraps to 0, Up wraps to 2, and Left gives 1.
    const struct { Qt::Key key; int index; } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2}, {Qt::Key_Left, 1}};
    for (const auto &s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        QCOMPARE(g->ItemIndex(), s.index);
        QCOMPARE(QApplication::focusWidget(), g->Button(s.index));
        QCOMPARE(checkedButtons(g), 1);
    }
    // Five steps give five signals: each arrow both moves the focus and checks the item.
    QCOMPARE(spy.size(), 5);

    // A click on Data's second item must leave Parity at the 1 reached above.
    QTest::mouseClick(m_form->RGData->Button(1), Qt::LeftButton);
    QCOMPARE(m_form->RGData->ItemIndex(), 1);
    QCOMPARE(g->ItemIndex(), 1);   // the groups are independent
}

void TestFormConfig::firstOpening()
{
    QVERIFY(!QFile::exists(QStringLiteral("Cfg")));
    QVERIFY(showForm());
    TFormConfig &f = *m_form;
    // No file: the port is empty, every group is at its first item and both switches are
    // unchecked.
    QCOMPARE(f.EditC1->text(), QString());
    for (TRadioGroup *g : {f.RGVelocita, f.RGData, f.RGstop, f.RGParita, f.RGPolling}) {
        QCOMPARE(g->ItemIndex(), 0);
        QCOMPARE(checkedButtons(g), 1);
    }
    QCOMPARE(f.RGVelocita->Button(0)->text(), QStringLiteral("19200"));
    QVERIFY(!f.CBSim->isChecked());
    QVERIFY(!f.CBSingle->isChecked());
    // Every edit of the grid is checked. Mult edits show three decimals of 0, and the integer
    // fields show "0".
    for (TLimitEdit *e : f.GroupBox2->findChildren<TLimitEdit *>()) {
        const QString expected = e->objectName().endsWith(QLatin1String("Mult")) ? QStringLiteral("0.000")
                                                                                 : QStringLiteral("0");
        QCOMPARE(e->text(), expected);
    }
    // The record stays all zero bytes, so speed 0 is the first item, "19200".
    QCOMPARE(image(), QByteArray(TConfigData::kSize, '\0'));
    QVERIFY(!QFile::exists(QStringLiteral("Cfg")));   // showing writes nothing
}

void TestFormConfig::okWithoutChanges()
{
    const QByteArray file = sampleFile();
    QVERIFY(showForm());
    TFormConfig &f = *m_form;
    QCOMPARE(f.EditC1->text(), QStringLiteral("12"));   // longer than the user may type
    // Shown from sampleFile: speed 9 is clamped to 4, and parity -7 shows none with no button
    // checked.
    QCOMPARE(f.RGVelocita->ItemIndex(), 4);
    QCOMPARE(f.RGParita->ItemIndex(), -1);
    QCOMPARE(checkedButtons(f.RGParita), 0);
    QCOMPARE(f.RGData->ItemIndex(), 1);
    QCOMPARE(f.RGstop->ItemIndex(), 1);
    QCOMPARE(f.RGPolling->ItemIndex(), 2);
    // Switch bytes 7 and 5 both show checked.
    QVERIFY(f.CBSim->isChecked());
    QVERIFY(f.CBSingle->isChecked());
    const struct { TLimitEdit *edit; const char *text; } shown[] = {
        {f.EditVMin, "-5"}, {f.EditVMax, "20"}, {f.EditVMult, "1.23456"}, {f.EditVDec, "2"},
        {f.EditAMin, "0"}, {f.EditAMax, "30"}, {f.EditAMult, "0.250"}, {f.EditADec, "1"},
        {f.EditRMin, "100"}, {f.EditRMax, "3000"}, {f.EditRMult, "2.000"}, {f.EditRDec, "0"},
        {f.EditCMin, "-20"}, {f.EditCMax, "120"}, {f.EditCMult, "-1.500"}, {f.EditCDec, "3"},
    };
    // Each edit's text is compared exactly, so a Mult of 1.23456 shows its own digits while 0.25
    // shows "0.250".
    for (const auto &s : shown)
        QCOMPARE(s.edit->text(), QLatin1String(s.text));

    // A real mouse click on Ok must hide the dialog and accept it.
    QTest::mouseClick(f.FBOk, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));

    // the file comes back as it was, but for what the choice controls could show
    QByteArray expected = file;
    // Only these four fields differ from the file. The stale port bytes, unused bytes and all
    // multipliers come back unchanged.
    putInt32(expected, TConfigData::oSpeed, 4);
    putInt32(expected, TConfigData::oParity, -1);
    expected[TConfigData::oSimulation] = 1;
    expected[TConfigData::oSinglePackets] = 1;
    QCOMPARE(cfgBytes(), expected);
    // After Ok, the record in memory matches the file byte for byte.
    QCOMPARE(image(), expected);
}

// How a multiplier is shown: three decimals when they read back to the stored value, else the
// fewest digits that do.
void TestFormConfig::multiplierText_data()
{
    QTest::addColumn<double>("mult");
    QTest::addColumn<QString>("text");
    // 0.125 reads back exactly from three decimals. 0.0004 would show "0.000", which reads back as
    // 0, so the shortest round-trip "0.0004" is used.
    QTest::newRow("three decimals") << 0.125 << "0.125";
    QTest::newRow("whole") << 2.0 << "2.000";
    QTest::newRow("zero") << 0.0 << "0.000";
    // The sign of negative zero is kept in the text.
    QTest::newRow("negative zero") << -0.0 << "-0.000";
    QTest::newRow("small") << 0.0004 << "0.0004";
    QTest::newRow("small negative") << -0.0004 << "-0.0004";
    QTest::newRow("more decimals") << 1.23456 << "1.23456";
    // Three decimals lose 1/3, so the shortest text that reads back to the same double, 16 digits,
    // is shown.
    QTest::newRow("a third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.30000000000000004";
    // The smallest subnormal reads back only from its shortest form, which is in exponent
    // notation.
    QTest::newRow("tiny") << 5e-324 << "5e-324";
    QTest::newRow("large whole") << 1e99 << kHugeText;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
}

void TestFormConfig::multiplierText()
{
    QFETCH(double, mult);
    QFETCH(QString, text);
    QCOMPARE(MultiplierText(mult), text);
}

// Ok without an edit leaves every multiplier of the file as it was, to the bit, and the rest of
// the record as the dialog shows it: stale bytes after Port kept, out-of-range choices stored as
// the item shown.
void TestFormConfig::okKeepsEveryMultiplier_data()
{
    // The four multipliers, in the order V, A, R, C.
    QTest::addColumn<QList<double>>("mults");   // V, A, R, C
    using D = QList<double>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("small") << D{0.0004, 0.00001, 1e-9, 0.0125};
    QTest::newRow("long") << D{1e99, -DBL_MAX, 123456789.123, 1e25};
    QTest::newRow("negative") << D{-0.0004, -1.5, -0.0, -1.0 / 3};
    QTest::newRow("many digits") << D{0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1.23456789012345};
    // NaN never compares equal, so only the byte comparison below shows that its bits survive Ok.
    QTest::newRow("not finite") << D{nan, inf, -inf, 5e-324};
}

void TestFormConfig::okKeepsEveryMultiplier()
{
    QFETCH(QList<double>, mults);
    // A zeroed record with only the port, speed, parity and the four multipliers set.
    QByteArray file(TConfigData::kSize, '\0');
    file.replace(0, 5, QByteArray("12\0ZQ", 5));   // Port "12", stale bytes after its NUL
    putInt32(file, TConfigData::oSpeed, 9);        // shown as the last item
    putInt32(file, TConfigData::oParity, -7);      // shown as none
    const int offsets[] = {TConfigData::oVMult, TConfigData::oAMult, TConfigData::oRMult, TConfigData::oCMult};
    // Each multiplier is written raw at its offset, bypassing the setters.
    for (int i = 0; i < 4; ++i)
        putDouble(file, offsets[i], mults[i]);
    writeCfg(file);

    QVERIFY(showForm());
    // Ok is called directly, with no edit made. Only speed and parity, clamped to what was shown,
    // may differ from the file.
    m_form->FBOkClick();
    QByteArray expected = file;
    putInt32(expected, TConfigData::oSpeed, 4);
    putInt32(expected, TConfigData::oParity, -1);
    QCOMPARE(cfgBytes(), expected);
}

// Beside the COM field a small button lists the serial devices present: one that a COM number
// reaches fills the field; one that none reaches says how to link one and cannot be chosen.
void TestFormConfig::portListFillsTheComField()
{
    QCOMPARE(m_form->PortsButton->geometry(), QRect(107, 20, 22, 21));
    QCOMPARE(m_form->PortsButton->parentWidget(), m_form->GroupBox1);
    // The button must start at or after the edit's right edge: 107 against 64 + 41 - 1 = 104.
    QVERIFY(m_form->PortsButton->geometry().left() >= m_form->EditC1->geometry().right());
    QCOMPARE(m_form->PortsButton->focusPolicy(), Qt::NoFocus);

    Pty linked;
    Pty loose;
    // COM7 in the working directory links to the first pseudo-terminal only. The second pty is
    // reached by no COM name.
    QVERIFY(QFile::link(linked.slavePath(), QStringLiteral("COM7")));
    // The device list is replaced, so the menu shows exactly these two entries. The lambda uses
    // the Ptys by reference, and they outlive the dialog's use of it.
    m_form->SerialDevices = [&] {
        return QList<TSerialDevice>{{linked.slavePath(), QStringLiteral("bench"), QString(), QString()},
                                    {loose.slavePath(), QString(), QString(), QString()}};
    };
    QVERIFY(showForm());
    QTest::mouseClick(m_form->PortsButton, Qt::LeftButton);
    QMenu *menu = m_form->PortMenu();
    QVERIFY(menu);
    // The menu may appear after the click returns, so its visibility is polled.
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    // A reachable entry shows its COM name, its path and its second field in parentheses.
    QCOMPARE(actions[0]->text(), QStringLiteral("COM7: %1  (bench)").arg(linked.slavePath()));
    QVERIFY(actions[0]->isEnabled());
    QVERIFY(!actions[1]->isEnabled());
    // An entry no COM name reaches is disabled, and its text gives the ln -s command that would
    // link it.
    QVERIFY2(actions[1]->text().contains(QStringLiteral("ln -s %1 COM").arg(loose.slavePath())), qPrintable(actions[1]->text()));
    // Choosing the entry fills the field with the COM number only, and Ok stores it as "7"
    // followed by a NUL.
    actions[0]->trigger();
    QCOMPARE(m_form->EditC1->text(), QStringLiteral("7"));
    menu->close();
    m_form->FBOkClick();
    QCOMPARE(cfgBytes().left(2), QByteArray("7\0", 2));
}

void TestFormConfig::choices_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("speed in range") << "RGVelocita" << int(TConfigData::oSpeed) << 2 << 2;
    // ShownIndex clamps: a stored value at or past the count shows the last item, and a negative
    // one shows none. For example, speed 9 with 5 items gives 4, and INT32_MIN gives -1.
    QTest::newRow("speed 9 as the last, 1200") << "RGVelocita" << int(TConfigData::oSpeed) << 9 << 4;
    QTest::newRow("parity -7 as none") << "RGParita" << int(TConfigData::oParity) << -7 << -1;
    QTest::newRow("parity -1 as none") << "RGParita" << int(TConfigData::oParity) << -1 << -1;
    QTest::newRow("parity just beyond") << "RGParita" << int(TConfigData::oParity) << 3 << 2;
    QTest::newRow("stop bits 2 as two") << "RGstop" << int(TConfigData::oStopBits) << 2 << 1;
    // Data has two items, so even INT32_MAX shows item 1.
    QTest::newRow("data bits largest") << "RGData" << int(TConfigData::oDataBits) << INT32_MAX << 1;
    QTest::newRow("polling last") << "RGPolling" << int(TConfigData::oPolling) << 5 << 5;
    QTest::newRow("polling 6 as 60 s") << "RGPolling" << int(TConfigData::oPolling) << 6 << 5;
    QTest::newRow("polling smallest as none") << "RGPolling" << int(TConfigData::oPolling) << INT32_MIN << -1;
}

void TestFormConfig::choices()
{
    QFETCH(QString, group);
    QFETCH(int, offset);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QByteArray file(TConfigData::kSize, '\0');
    // Only the field under test is set. Every other field is zero, so the first item of every
    // other group is shown.
    putInt32(file, offset, stored);
    writeCfg(file);
    auto *g = m_form->findChild<TRadioGroup *>(group);
    QVERIFY(g);
    g->SetItemIndex(1);   // a choice left from before must not survive the showing
    // The static clamp is checked on its own, then through a real showing and Ok.
    QCOMPARE(TFormConfig::ShownIndex(stored, g->Count()), shown);

    QVERIFY(showForm());
    QCOMPARE(g->ItemIndex(), shown);
    // A shown -1 leaves every button unchecked.
    QCOMPARE(checkedButtons(g), shown < 0 ? 0 : 1);
    m_form->FBOkClick();
    QCOMPARE(int32In(cfgBytes(), offset), shown);   // Ok writes what was shown
}

void TestFormConfig::port_data()
{
    QTest::addColumn<QByteArray>("stored");   // the 16 bytes of the field
    QTest::addColumn<bool>("retype");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("written");
    // Pads the given bytes with NULs to the field's 16 bytes.
    const auto field = [](const char *bytes, int n) { return QByteArray(bytes, n).leftJustified(16, '\0'); };
    QTest::newRow("kept as shown") << field("12\0Z", 4) << false << "" << "12" << field("12\0Z", 4);
    // Emptying the field writes a NUL at byte 0 only, and the stale "2\0Z" after it stays.
    QTest::newRow("emptied") << field("12\0Z", 4) << true << "" << "12" << field("\0" "2\0Z", 4);
    // "9" and its NUL overwrite the first two bytes of "345", and the 5 remains.
    QTest::newRow("shorter over longer") << field("345", 3) << true << "9" << "345" << field("9\0" "5", 3);
    // é is stored as the single Latin-1 byte 0xE9.
    QTest::newRow("Latin-1 character") << field("", 0) << true << "\u00E9" << "" << field("\xE9", 1);
    // Of 19 typed characters, 15 are stored, which leaves byte 15 for the NUL.
    QTest::newRow("cut to 15") << field("", 0) << true << "1234567890123456789" << ""
                               << field("123456789012345", 15);
    // A field with no NUL shows its first 15 bytes, and Ok puts a NUL over the 16th.
    QTest::newRow("no NUL in the field") << QByteArray("ABCDEFGHIJKLMNOP") << false << "" << "ABCDEFGHIJKLMNO"
                                         << QByteArray("ABCDEFGHIJKLMNO\0", 16);
}

void TestFormConfig::port()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, retype);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, written);
    // The file is the 16-byte port field followed by zeros up to kSize.
    writeCfg(stored + QByteArray(TConfigData::kSize - 16, '\0'));
    QVERIFY(showForm());
    QCOMPARE(m_form->EditC1->text(), shown);
    // Rows without retype press Ok on the text as shown.
    if (retype)
        m_form->EditC1->setText(typed);
    m_form->FBOkClick();
    QCOMPARE(cfgBytes().left(16), written);
}

void TestFormConfig::integers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::newRow("letters") << "EditVMin" << "abc" << int(TConfigData::oVMin) << 0;
    // Only a leading integer is read: letters give 0, and "12abc" gives 12.
    QTest::newRow("digits, then letters") << "EditVMin" << "12abc" << int(TConfigData::oVMin) << 12;
    QTest::newRow("leading space") << "EditAMin" << " 7" << int(TConfigData::oAMin) << 7;
    QTest::newRow("sign alone") << "EditRMin" << "-" << int(TConfigData::oRMin) << 0;
    QTest::newRow("five nines") << "EditCMin" << "99999" << int(TConfigData::oCMin) << 99999;
    QTest::newRow("negative Max") << "EditVMax" << "-1234" << int(TConfigData::oVMax) << -1234;
    QTest::newRow("plus sign") << "EditAMax" << "+30" << int(TConfigData::oAMax) << 30;
    // The point ends the number, so "1.5" stores 1.
    QTest::newRow("point stops") << "EditCMax" << "1.5" << int(TConfigData::oCMax) << 1;
    // 4294967297 is 2^32 + 1, and it wraps to 1 in the 32-bit field.
    QTest::newRow("wraps") << "EditRMax" << "4294967297" << int(TConfigData::oRMax) << 1;
    QTest::newRow("Dec 5") << "EditRDec" << "5" << int(TConfigData::oRDec) << 5;
    QTest::newRow("Dec empty") << "EditCDec" << "" << int(TConfigData::oCDec) << 0;
}

void TestFormConfig::integers()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, value);
    // V and C start at 1, so rows that expect 0 in those fields show that Ok really rewrote them.
    ConfigData.SetV(1, 1, 1.0, 1);
    ConfigData.SetC(1, 1, 1.0, 1);
    ConfigData.Save("Cfg");
    QVERIFY(showForm());
    edit(name)->setText(text);
    m_form->FBOkClick();
    // Ok updates the record and the file alike.
    QCOMPARE(int32In(image(), offset), value);
    QCOMPARE(int32In(cfgBytes(), offset), value);
}

void TestFormConfig::multipliers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");   // at the next showing
    // Even under the German locale a comma is not a decimal point, so "1,5" reads as 1.
    QTest::newRow("comma is no point") << "EditVMult" << "1,5" << int(TConfigData::oVMult) << 1.0 << "1.000";
    // Exponent notation is accepted and is shown in fixed form on the next showing.
    QTest::newRow("exponent") << "EditAMult" << "2.5e1" << int(TConfigData::oAMult) << 25.0 << "25.000";
    QTest::newRow("empty") << "EditRMult" << "" << int(TConfigData::oRMult) << 0.0 << "0.000";
    QTest::newRow("letters") << "EditCMult" << "x1" << int(TConfigData::oCMult) << 0.0 << "0.000";
    QTest::newRow("negative") << "EditCMult" << "-0.125" << int(TConfigData::oCMult) << -0.125 << "-0.125";
    QTest::newRow("1e99 shown whole") << "EditVMult" << "1e99" << int(TConfigData::oVMult) << 1e99 << kHugeText;
    QTest::newRow("largest shown whole") << "EditAMult" << "-1.7976931348623157e308" << int(TConfigData::oAMult)
                                         << -DBL_MAX << kLargestText;
}

void TestFormConfig::multipliers()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QVERIFY(showForm());
    TLimitEdit *e = edit(name);
    e->setText(text);
    // The first Ok stores the typed text's value.
    m_form->FBOkClick();
    QCOMPARE(doubleIn(cfgBytes(), offset), value);

    // Showing again rereads the file and formats the stored double.
    QVERIFY(showForm());
    QCOMPARE(e->text(), shown);
    QCOMPARE(e->cursorPosition(), 0);   // a long number shows its leading digits
    // a text shown whole reads back to the same number
    m_form->FBOkClick();
    // A second Ok on the re-shown text must store the same double.
    QCOMPARE(doubleIn(cfgBytes(), offset), value);
}

void TestFormConfig::cancelStoresNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestFormConfig::cancelStoresNothing()
{
    QFETCH(bool, closeBox);
    const QByteArray file = sampleFile();
    // These values stand in the global record before the showing. The comparison below shows that
    // the showing replaced them with the file and that the edits did not reach it.
    ConfigData.SetPort("7");   // what the record held before: the showing replaces it
    ConfigData.SetV(1, 2, 3.0, 1);
    QVERIFY(showForm());
    TFormConfig &f = *m_form;
    // One change each to the port, two groups, a switch, an integer field and a multiplier.
    f.EditC1->setText(QStringLiteral("9"));
    f.RGVelocita->SetItemIndex(3);
    f.RGParita->SetItemIndex(2);
    f.CBSim->setChecked(false);
    f.EditVMin->setText(QStringLiteral("77"));
    f.EditCMult->setText(QStringLiteral("8.5"));
    if (closeBox)
        f.close();
    else
        QTest::mouseClick(f.FBAnnulla, Qt::LeftButton);
    QVERIFY(!f.isVisible());
    // The close box rejects the dialog just as Cancel does.
    QCOMPARE(f.result(), int(QDialog::Rejected));
    // After either way out, the file is unchanged and the record equals what the showing read.
    QCOMPARE(cfgBytes(), file);
    QCOMPARE(image(), file);
}

void TestFormConfig::cancelKeepsWhatWasShown()
{
    const QByteArray first = sampleFile();
    QVERIFY(showForm());
    TConfigData other;   // another program rewrites the file meanwhile
    other.SetPort("5");
    other.SetV(1, 2, 3.0, 1);
    other.Save("Cfg");
    const QByteArray second = cfgBytes();
    // Cancel neither rewrites the file nor rereads it: the record keeps the first bytes, and the
    // file keeps the other program's.
    QTest::mouseClick(m_form->FBAnnulla, Qt::LeftButton);
    QCOMPARE(image(), first);
    QCOMPARE(cfgBytes(), second);

    QVERIFY(showForm());   // every showing reads the file again
    QCOMPARE(m_form->EditC1->text(), QStringLiteral("5"));
    // The second showing loads the rewritten file into the record.
    QCOMPARE(image(), second);
}

void TestFormConfig::typing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("expected");
    const QString longText = QStringLiteral("12345678901");   // Mult: limit 7
    const Qt::KeyboardModifier ctrl = Qt::ControlModifier;
    // The port allows one typed character, so the 8 is refused.
    QTest::newRow("port: a second character refused") << "EditC1" << "" << "" << keys("78") << "7";
    QTest::newRow("Min: five characters") << "EditVMin" << "" << "" << keys("123456") << "12345";
    QTest::newRow("Dec: one character") << "EditVDec" << "" << "" << keys("12") << "1";
    QTest::newRow("long program text whole") << "EditVMult" << longText << "" << QTestEventList() << longText;
    // Text set by the program may be longer than the limit of 7. While it is, typing at the end is
    // refused.
    QTest::newRow("long text: typing refused") << "EditVMult" << longText << "" << keys({Qt::Key_End, Qt::Key_9})
                                               << longText;
    // Deleting is always allowed. After one Backspace, 10 characters still exceed 7, so the 9 that
    // follows is refused.
    QTest::newRow("long text: Backspace") << "EditVMult" << longText << "" << keys({Qt::Key_Backspace})
                                          << "1234567890";
    QTest::newRow("long text: Backspace, then typing refused")
        << "EditVMult" << longText << "" << keys({Qt::Key_Backspace, Qt::Key_9}) << "1234567890";
    QTest::newRow("long text: Delete at the start") << "EditVMult" << longText << ""
                                                    << keys({Qt::Key_Home, Qt::Key_Delete}) << "2345678901";
    // Replacing the whole selection with one character brings the text within the limit.
    QTest::newRow("long text: selection replaced") << "EditVMult" << longText << ""
                                                   << keys({ctrl | Qt::Key_A, Qt::Key_5}) << "5";
    // Undo restores the 11 characters, which are still over the limit, so the 9 is refused.
    QTest::newRow("long text: undo, then typing refused")
        << "EditVMult" << longText << "" << keys({Qt::Key_Backspace, ctrl | Qt::Key_Z, Qt::Key_9}) << longText;
    // Two deletions leave 9 characters, and undoing one gives "1234567890", still over 7, so the 9
    // is refused.
    QTest::newRow("long text: undo of one of two deletions, then typing refused")
        << "EditVMult" << longText << ""
        << keys({Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Delete, ctrl | Qt::Key_Z, Qt::Key_9}) << "1234567890";
    // 1 + 3 characters fit the Min limit of 5. 1 + 5 would not, so the whole paste is refused, not
    // cut.
    QTest::newRow("paste within the limit") << "EditVMin" << "1" << "234" << keys({ctrl | Qt::Key_V}) << "1234";
    QTest::newRow("paste past the limit refused") << "EditVMin" << "1" << "23456" << keys({ctrl | Qt::Key_V}) << "1";
    QTest::newRow("paste into a long text refused") << "EditVMult" << longText << "1" << keys({ctrl | Qt::Key_V})
                                                    << longText;
    // Pasting over the full selection replaces the long text with "42".
    QTest::newRow("paste over a long text") << "EditVMult" << longText << "42"
                                            << keys({ctrl | Qt::Key_A, ctrl | Qt::Key_V}) << "42";
}

void TestFormConfig::typing()
{
    QFETCH(QString, name);
    QFETCH(QString, programText);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, events);
    QFETCH(QString, expected);
    QVERIFY(showForm());
    TLimitEdit *e = edit(name);
    // The edit takes focus before its text is set, so the shortcuts in the events act on it.
    e->setFocus();
    e->setText(programText);
    // The clipboard is set for every row, empty for rows that do not paste.
    QGuiApplication::clipboard()->setText(clipboard);
    events.simulate(e);
    QCOMPARE(e->text(), expected);

    // the program may still set any text, and the user still may not lengthen it
    const QString longer(20, QLatin1Char('4'));
    e->setText(longer);
    QCOMPARE(e->text(), longer);
    // A key typed into 20 characters, which is over any of these limits, must leave the text
    // unchanged.
    QTest::keyClick(e, Qt::Key_5);
    QCOMPARE(e->text(), longer);
}

// The dialog says, as the user types and before Ok, which channel's settings make no sense; Ok
// stores them all the same.
void TestFormConfig::saysWhatMakesNoSense()
{
    // Every channel starts with values that raise no warning, so the label is empty and all marks
    // are hidden.
    ConfigData.SetV(0, 20, 0.1, 1);
    ConfigData.SetA(0, 30, 0.01, 2);
    ConfigData.SetR(0, 3000, 1.0, 0);
    ConfigData.SetC(-20, 120, 0.1, 1);
    ConfigData.Save("Cfg");
    QVERIFY(showForm());
    auto *warnings = m_form->findChild<QLabel *>(QStringLiteral("Warnings"));
    QVERIFY(warnings);
    QCOMPARE(warnings->text(), QString());
    for (QLabel *mark : m_form->WarningMarks)
        QVERIFY(!mark->isVisible());

    edit("EditAMult")->setFocus();
    edit("EditAMult")->selectAll();
    // Typing "0" over the selection makes A's multiplier 0. Only A's mark appears, with a tooltip
    // naming the reason, and the label starts with the same text.
    QTest::keyClicks(edit("EditAMult"), "0");
    QVERIFY(m_form->WarningMarks[chA]->isVisible());
    QCOMPARE(m_form->WarningMarks[chA]->toolTip(), QStringLiteral("A: multiplier 0, every A reading would be 0"));
    QVERIFY(warnings->text().startsWith(QLatin1String("A: multiplier 0")));
    QVERIFY(!m_form->WarningMarks[chV]->isVisible());

    // Dec 7 on C, and R's Min raised to its Max of 3000, add two more marks.
    edit("EditCDec")->setText(QStringLiteral("7"));
    edit("EditRMin")->setText(QStringLiteral("3000"));
    QVERIFY(m_form->WarningMarks[chC]->isVisible());
    QVERIFY(m_form->WarningMarks[chR]->isVisible());
    // The label names one problem and counts the rest. Its tooltip lists all three, one per line.
    QVERIFY(warnings->text().endsWith(QLatin1String("(+2 more)")));
    QCOMPARE(warnings->toolTip().split(u'\n').size(), 3);
    // The warnings label carries an accessible name.
    QVERIFY(!warnings->accessibleName().isEmpty());

    // mended: the mark goes
    edit("EditAMult")->setText(QStringLiteral("0.01"));
    QVERIFY(!m_form->WarningMarks[chA]->isVisible());

    m_form->FBOkClick();   // stored as shown, warnings or not
    // C's Dec of 7 and R's Min of 3000 are both stored despite their warnings.
    QCOMPARE(ConfigData.CDec(), 7);
    QCOMPARE(ConfigData.RMin(), 3000);
}

// QTEST_MAIN creates the application object the widget tests need, then runs every slot above with
// its data rows.
QTEST_MAIN(TestFormConfig)
#include "tst_formconfig.moc"
