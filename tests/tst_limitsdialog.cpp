// The safety-limits dialog: its fields read as the limits file is (tables, no window), what
// it shows of good, missing and wrong files, Ok writing a file that reads back and keeps the
// file's comments, refusals that save nothing and keep it open, a wrong file mended, and the
// keyboard. Runs in a German locale, so numbers must keep their point.
#include "limits/SafetyLimits.h"
#include "windows/LimitsDialog.h"
#include "windows/LimitTexts.h"
#include "Fixtures.h"
#include "LocaleFixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A relative name, so it resolves against whatever the current directory is during each test.
const QString kFile = QStringLiteral("limits.ini");

// Unlike the checker test's lookup, a name not in the table stops the run with qFatal, which does
// not return, so a misspelt row fails loudly instead of indexing with -1.
int channelNamed(const QString &name)
{
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (name == QLatin1String(Channels[ch].Name))
            return ch;
    }
    qFatal("no channel %s", qPrintable(name));
}

int fieldNamed(const QString &name)
{
    // Each name's index is used as a TLimitField value, in textsOf and against read.Field, so this
    // order must match that enum: min, max, hold, stale.
    const QStringList names = {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("hold"), QStringLiteral("stale")};
    if (!names.contains(name))
        qFatal("no field %s", qPrintable(name));
    return int(names.indexOf(name));
}

// Fields written "C.max=90|V.hold= 250 ", every other one as a dialog with no limits shows it.
TLimitTexts textsOf(const QString &fields)
{
    TLimitTexts texts = TextsOfLimits(TSafetyLimits());
    for (const QString &entry : fields.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype dot = entry.indexOf(u'.');
        const qsizetype equals = entry.indexOf(u'=');
        // For "V.hold= 250 ": dot is 1 and equals is 6, so the field is mid(2, 4) = "hold" and the
        // text is " 250 ".
        texts.Text[channelNamed(entry.left(dot))][fieldNamed(entry.mid(dot + 1, equals - dot - 1))] = entry.mid(equals + 1);
    }
    return texts;
}

// Turns all fields into one line with each value quoted, so a failed comparison of two of these
// shows which field differs, empty ones and ones with spaces included.
QString describe(const TLimitTexts &texts)
{
    QStringList parts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QStringList fields;
        for (int f = 0; f < kLimitFieldCount; ++f)
            fields << QLatin1Char('"') + texts.Text[ch][f] + QLatin1Char('"');
        parts << QLatin1String(Channels[ch].Name) + QLatin1Char(' ') + fields.join(u' ');
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

class TestLimitsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void limitsOfTexts_data();
    void limitsOfTexts();
    void fieldsOfWrongFile_data();
    void fieldsOfWrongFile();

    void window();
    void load_data();
    void load();
    void okWritesWhatIsShown();
    void okRefused_data();
    void okRefused();
    void wrongFileMended();
    void okKeepsTheFilesComments();
    void cancelSavesNothing();
    void fileCannotBeWritten();
    void keyboard();

private:
    // Edits is indexed by channel, then by field.
    QLineEdit *edit(TChannel ch, TLimitField field) const { return m_dialog->Edits[ch][field]; }
    TLimitTexts shown() const;
    QPushButton *button(QDialogButtonBox::StandardButton which) const { return m_dialog->Buttons->button(which); }
    bool showDialog();

    // Held for the whole test case; the locale is entered once, in initTestCase.
    GermanLocale m_locale;
    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TLimitsDialog> m_dialog;
};

void TestLimitsDialog::initTestCase()
{
    // Every test after this runs in the German locale, which is what makes the rows refusing "1,5"
    // and "2,5" show that parsing does not follow the locale.
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestLimitsDialog::init()
{
    // A new working folder and dialog for each test; cleanup drops the dialog before the folder it
    // may have written into.
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    m_dialog = std::make_unique<TLimitsDialog>();
}

void TestLimitsDialog::cleanup()
{
    m_dialog.reset();
    m_folder.reset();
}

// Reads every field's current text, for comparing with textsOf through describe.
TLimitTexts TestLimitsDialog::shown() const
{
    TLimitTexts texts;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f)
            texts.Text[ch][f] = m_dialog->Edits[ch][f]->text();
    }
    return texts;
}

// Focus and typing need the window active; false means it never became active, and the caller's
// QVERIFY stops the test.
bool TestLimitsDialog::showDialog()
{
    m_dialog->show();
    return QTest::qWaitForWindowActive(m_dialog.get());
}

// ---- the fields alone

void TestLimitsDialog::limitsOfTexts_data()
{
    // Rows that read show an empty hold written as the default 500, hold and stale times dropped
    // when their channel has no min or max, and a stale time written only when given and not 2000.
    // Rows that fail give the error and the field at fault; their file column is unused.
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("file");    // SafetyLimitsText of what was read, when it read
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("at");      // the field at fault: "C.max"

    QTest::newRow("nothing") << "" << "" << "" << "";
    QTest::newRow("a max, the default hold") << "C.max=90|C.hold=" << "[C]\nmax=90\nhold_ms=500\n" << "" << "";
    QTest::newRow("every field, spaces around")
        << "V.min= 10.5 |V.max=14.8|V.hold=0|RPM.max=12000|RPM.hold= 1500"
        << "[V]\nmin=10.5\nmax=14.8\nhold_ms=0\n\n[RPM]\nmax=12000\nhold_ms=1500\n" << "" << "";
    QTest::newRow("below zero") << "C.min=-10|C.max=-0.5" << "[C]\nmin=-10\nmax=-0.5\nhold_ms=500\n" << "" << "";
    QTest::newRow("a hold without a limit is dropped") << "A.hold=100" << "" << "" << "";
    QTest::newRow("a stale time") << "RPM.max=9000|RPM.stale= 100 " << "[RPM]\nmax=9000\nhold_ms=500\nstale_ms=100\n" << ""
                                  << "";
    QTest::newRow("a stale time at its default, or empty, is not written")
        << "V.max=15|V.stale=2000|C.max=90|C.stale=" << "[V]\nmax=15\nhold_ms=500\n\n[C]\nmax=90\nhold_ms=500\n" << "" << "";
    QTest::newRow("a stale time without a limit is dropped") << "A.stale=300" << "" << "" << "";

    // Numbers are read with a point only, whatever the locale, and the exponent form is refused as
    // well.
    QTest::newRow("decimal comma") << "V.min=1,5" << "" << "[V] min \"1,5\" is not a number" << "V.min";
    QTest::newRow("exponent") << "A.max=1e3" << "" << "[A] max \"1e3\" is not a number" << "A.max";
    // A 1 followed by 400 zeros, far above the largest double.
    const QString huge = QStringLiteral("1") + QString(400, u'0');
    QTest::newRow("beyond a double") << "C.max=" + huge << "" << "[C] max \"" + huge + "\" is not a number" << "C.max";
    QTest::newRow("hold with a point") << "RPM.max=1|RPM.hold=1.5" << ""
                                       << "[RPM] hold_ms \"1.5\" is not a whole number from 0 to 86400000" << "RPM.hold";
    QTest::newRow("hold below zero") << "A.hold=-1" << ""
                                     << "[A] hold_ms \"-1\" is not a whole number from 0 to 86400000" << "A.hold";
    QTest::newRow("hold beyond a day") << "A.max=3|A.hold=86400001" << ""
                                       << "[A] hold_ms \"86400001\" is not a whole number from 0 to 86400000" << "A.hold";
    QTest::newRow("stale below 100 ms") << "A.max=3|A.stale=99" << ""
                                        << "[A] stale_ms \"99\" is not a whole number from 100 to 86400000" << "A.stale";
    QTest::newRow("stale with a point") << "C.stale=150.5" << ""
                                        << "[C] stale_ms \"150.5\" is not a whole number from 100 to 86400000" << "C.stale";
    // Min must be strictly below max, compared as numbers: "5" and "5.0" are equal, so the read
    // fails and the fault is put on min.
    QTest::newRow("min above max") << "C.min=90|C.max=80" << "" << "[C] min 90 is not below max 80" << "C.min";
    QTest::newRow("min at max") << "A.min=5|A.max=5.0" << "" << "[A] min 5 is not below max 5" << "A.min";
    // Channels are checked in the order V, A, RPM, C, so V's fault is the one reported although
    // C's field is wrong too.
    QTest::newRow("the first fault in channel order") << "C.max=x|V.min=y" << "" << "[V] min \"y\" is not a number"
                                                       << "V.min";
}

void TestLimitsDialog::limitsOfTexts()
{
    QFETCH(QString, fields);
    QFETCH(QString, file);
    QFETCH(QString, error);
    QFETCH(QString, at);
    const TLimitsRead read = LimitsOfTexts(textsOf(fields));
    QCOMPARE(read.Error, error);
    QCOMPARE(read.Ok, error.isEmpty());
    if (read.Ok) {
        QCOMPARE(SafetyLimitsText(read.Limits), file);
        // A successful read names no channel at fault: -1.
        QCOMPARE(read.Channel, -1);
        // the fields of what was read give the same limits again
        const TLimitsRead again = LimitsOfTexts(TextsOfLimits(read.Limits));
        QVERIFY(again.Ok);
        QVERIFY(again.Limits == read.Limits);
    } else {
        // The at column is split at its dot, "C.max" into "C" and "max".
        QCOMPARE(read.Channel, channelNamed(at.section(u'.', 0, 0)));
        QCOMPARE(int(read.Field), fieldNamed(at.section(u'.', 1)));
    }
}

// The file reader gives each field's text as written, wrong values included, with quotes,
// surrounding spaces and CR removed; the last of a repeated key wins; unknown sections and keys,
// lines without '=', lines before any section and lines starting with ';' or '#' are left out; a
// section line without its ']' still opens that section.
void TestLimitsDialog::fieldsOfWrongFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("fields");
    QTest::newRow("a wrong value as written") << QByteArray("[C]\nmax=9o\nhold_ms=250\n") << "C.max=9o|C.hold=250";
    QTest::newRow("a stale time, right or wrong") << QByteArray("[A]\nmax=5\nstale_ms=50\n[V]\nstale_ms=300\n")
                                                  << "A.max=5|A.stale=50|V.stale=300";
    QTest::newRow("quotes, spaces, CR LF") << QByteArray("[V]\r\n  min = \"10.5\" \r\n") << "V.min=10.5";
    QTest::newRow("a key given twice: the last") << QByteArray("[A]\nmax=3\nmax=4\n") << "A.max=4";
    QTest::newRow("unknown sections and keys left out")
        << QByteArray("[X]\nmax=1\n[RPM]\nlimit=5\nmin=100\n") << "RPM.min=100";
    QTest::newRow("lines that are neither") << QByteArray("max=1\n[C]\nmax 90\nmin=1\n") << "C.min=1";
    QTest::newRow("comment lines") << QByteArray("[C]\n; max=5\n#max=6\nmax=7\n") << "C.max=7";
    QTest::newRow("a section line without its end") << QByteArray("[A\nmin=1\n") << "A.min=1";
    // The explicit length keeps the embedded zero byte among the four bytes; none of them gives
    // any field.
    QTest::newRow("not text at all") << QByteArray("\x00\xff\xfe[", 4) << "";
}

void TestLimitsDialog::fieldsOfWrongFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fields);
    // Compared through describe, so a failure lists every field.
    QCOMPARE(describe(TextsOfLimitsFile(file)), describe(textsOf(fields)));
}

// ---- the window

void TestLimitsDialog::window()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Safety limits"));
    // Each field's accessible name is its channel then its field, channels in the order V, A, RPM,
    // C.
    const QStringList names = {"V min",   "V max",   "V hold (ms)",   "V stale (ms)",     //
                               "A min",   "A max",   "A hold (ms)",   "A stale (ms)",     //
                               "RPM min", "RPM max", "RPM hold (ms)", "RPM stale (ms)",   //
                               "C min",   "C max",   "C hold (ms)",   "C stale (ms)"};
    QStringList spoken;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int f = 0; f < kLimitFieldCount; ++f)
            spoken << edit(TChannel(ch), TLimitField(f))->accessibleName();
    }
    QCOMPARE(spoken, names);
    // an empty field means what its placeholder says: no limit, or the default time
    QStringList placeholders;
    for (int f = 0; f < kLimitFieldCount; ++f)
        placeholders << edit(chA, TLimitField(f))->placeholderText();
    // An empty min or max reads as no limit; hold and stale show their defaults, 500 and 2000.
    QCOMPARE(placeholders, QStringList({"none", "none", "500", "2000"}));
    QVERIFY2(edit(chC, lfStale)->toolTip().contains(QStringLiteral("without a reading")), qPrintable(edit(chC, lfStale)->toolTip()));
    QCOMPARE(button(QDialogButtonBox::Ok)->accessibleName(), QStringLiteral("OK"));
    QCOMPARE(button(QDialogButtonBox::Cancel)->accessibleName(), QStringLiteral("Cancel"));

    // the keyboard goes across a channel's fields, then to the next channel, then to the buttons
    QVERIFY(showDialog());
    // Focus only takes once the window is active, hence showDialog first.
    edit(chV, lfMin)->setFocus();
    QStringList order;
    // One Tab per field, with the name recorded before each Tab, so after the sixteenth Tab the
    // focus has left the last field, C stale.
    for (qsizetype i = 0; i < names.size(); ++i) {
        order << QApplication::focusWidget()->accessibleName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, names);
    // The focus then lies on one of the box's buttons, a child of it, hence isAncestorOf.
    QVERIFY(m_dialog->Buttons->isAncestorOf(QApplication::focusWidget()));
}

void TestLimitsDialog::load_data()
{
    // A default-constructed QByteArray is null, and for that row no file is written at all, which
    // is not the same as an empty file.
    QTest::addColumn<QByteArray>("file");   // null: none
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("limits");    // SafetyLimitsSummary of Limits()

    QTest::newRow("no file") << QByteArray() << "" << "No limits: limits.ini not found" << "none";
    QTest::newRow("limits in force")
        << QByteArray("[V]\nmin=10.5\nmax=14.8\nhold_ms=250\n[C]\nmax=90\nstale_ms=400\n")
        << "V.min=10.5|V.max=14.8|V.hold=250|C.max=90|C.stale=400"
        << "Limits in force from limits.ini: V min 10.5 max 14.8 hold 250 ms; C max 90 hold 500 ms stale 400 ms"
        << "V min 10.5 max 14.8 hold 250 ms; C max 90 hold 500 ms stale 400 ms";
    // A wrong file still fills the fields with what it holds but puts no limits in force.
    QTest::newRow("a wrong file") << QByteArray("[V]\nmin=10.5\n[C]\nmax=9o\n") << "V.min=10.5|C.max=9o"
                                  << "Limits not in force: limits.ini: [C] max \"9o\" is not a number.\n"
                                     "Ok writes what is shown here into the file."
                                  << "none";
    // One byte over kMaxLimitsFileSize; the message gives 65536, so the row relies on that being
    // the constant's value.
    QTest::newRow("a file too large") << QByteArray(kMaxLimitsFileSize + 1, ';') << ""
                                      << "Limits not in force: limits.ini: cannot be read: larger than 65536 bytes.\n"
                                         "Ok writes what is shown here into the file."
                                      << "none";
}

// What the dialog shows of a file, and the limits it says the file holds.
void TestLimitsDialog::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, fields);
    QFETCH(QString, message);
    QFETCH(QString, limits);
    // what an earlier file showed is gone
    WriteTestFile(kFile, "[A]\nmin=1\nmax=2\nhold_ms=3\n");
    m_dialog->Load(kFile);
    // The file is removed so the no-file row really finds none; every other row writes its own
    // file again.
    QVERIFY(QFile::remove(kFile));
    if (!file.isNull())
        WriteTestFile(kFile, file);

    m_dialog->Load(kFile);
    QCOMPARE(describe(shown()), describe(textsOf(fields)));
    QCOMPARE(m_dialog->Message->text(), message);
    QCOMPARE(SafetyLimitsSummary(m_dialog->Limits()), limits);
    // FileName keeps the name given to Load.
    QCOMPARE(m_dialog->FileName(), kFile);
}

void TestLimitsDialog::okWritesWhatIsShown()
{
    WriteTestFile(kFile, "[A]\nmax=25\nhold_ms=0\n");
    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    // keyClicks types into whatever a field already holds, hence the clears before typing into
    // fields that may hold text; A's max is cleared, so its line leaves the file.
    QTest::keyClicks(edit(chV, lfMax), QStringLiteral("12.5"));
    edit(chV, lfHold)->clear();
    QTest::keyClicks(edit(chV, lfHold), QStringLiteral("300"));
    // "-0" is written as min=0 and summarised as RPM min 0.
    QTest::keyClicks(edit(chR, lfMin), QStringLiteral("-0"));
    edit(chR, lfStale)->clear();
    QTest::keyClicks(edit(chR, lfStale), QStringLiteral("750"));
    edit(chA, lfMax)->clear();
    QTest::keyClicks(edit(chA, lfMin), QStringLiteral("0.25"));

    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    button(QDialogButtonBox::Ok)->click();
    QCOMPARE(accepted.count(), 1);
    // Ok has emitted accepted once and hidden the dialog.
    QVERIFY(!m_dialog->isVisible());
    // the file's section first, in place; the new ones after it
    QCOMPARE(ReadTestFile(kFile), QByteArray("[A]\nhold_ms=0\nmin=0.25\n\n[V]\nmax=12.5\nhold_ms=300\n\n"
                                         "[RPM]\nmin=0\nhold_ms=500\nstale_ms=750\n"));
    // Reading the written file with the ordinary loader gives limits in force equal to the
    // dialog's Limits(), so what Ok saves is also what the dialog now holds.
    const TLimitsLoad back = LoadSafetyLimits(kFile);
    QCOMPARE(int(back.Status), int(TLimitsStatus::InForce));
    QVERIFY(back.Limits == m_dialog->Limits());
    QCOMPARE(SafetyLimitsSummary(m_dialog->Limits()),
             QStringLiteral("V max 12.5 hold 300 ms; A min 0.25 hold 0 ms; RPM min 0 hold 500 ms stale 750 ms"));
}

void TestLimitsDialog::okRefused_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // In both rows the keyboard goes back to the field that was edited.
    QTest::addColumn<int>("focused");   // field of the same channel
    QTest::newRow("decimal comma") << int(chA) << int(lfMax) << "2,5" << "[A] max \"2,5\" is not a number" << int(lfMax);
    QTest::newRow("min not below max") << int(chC) << int(lfMin) << "95" << "[C] min 95 is not below max 90"
                                       << int(lfMin);
}

// A value that does not read saves nothing: the file stays as it was, the dialog stays open
// with the reason, and the field at fault has the keyboard.
void TestLimitsDialog::okRefused()
{
    QFETCH(int, channel);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, focused);
    const QByteArray before("[C]\nmax=90\nhold_ms=500\n");
    WriteTestFile(kFile, before);
    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    // setText replaces the whole text, unlike keyClicks.
    edit(TChannel(channel), TLimitField(field))->setText(text);

    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    button(QDialogButtonBox::Ok)->click();
    QCOMPARE(accepted.count(), 0);
    QVERIFY(m_dialog->isVisible());
    // The message shows the reason after "Not saved: "; the reason Accept hands back has no
    // prefix.
    QCOMPARE(m_dialog->Message->text(), QStringLiteral("Not saved: ") + error);
    QCOMPARE(QApplication::focusWidget(), edit(TChannel(channel), TLimitField(focused)));
    QCOMPARE(ReadTestFile(kFile), before);
    // The limits in force stay those of the file as it was loaded.
    QCOMPARE(SafetyLimitsSummary(m_dialog->Limits()), QStringLiteral("C max 90 hold 500 ms"));

    QString why;
    QVERIFY(!m_dialog->Accept(&why));
    QCOMPARE(why, error);
}

// A wrong file opens with what could be read of it; once its fault is mended, Ok writes what
// the dialog shows into it, with what could not be placed kept as comments, and its limits are
// in force again.
void TestLimitsDialog::wrongFileMended()
{
    const QByteArray wrong("[V]\nmin=10\nmax=15\n[C]\nmax=9o\nhold_ms=250\n[X]\nmax=1\n");
    WriteTestFile(kFile, wrong);
    m_dialog->Load(kFile);
    // the reader stops at the first fault; the dialog's own reading finds the next
    QCOMPARE(m_dialog->Message->text(), QStringLiteral("Limits not in force: limits.ini: unknown section [X] (V, A, RPM "
                                                       "or C).\nOk writes what is shown here into the file."));
    // The wrong value is shown as written, so it can be mended where it stands.
    QCOMPARE(edit(chC, lfMax)->text(), QStringLiteral("9o"));
    // No limits are in force while the file is wrong.
    QVERIFY(!m_dialog->Limits().Any());

    QString why;
    QVERIFY(!m_dialog->Accept(&why));
    QCOMPARE(why, QStringLiteral("[C] max \"9o\" is not a number"));
    // A refused Accept leaves the file byte for byte as it was.
    QCOMPARE(ReadTestFile(kFile), wrong);

    edit(chC, lfMax)->setText(QStringLiteral("90"));
    QVERIFY(m_dialog->Accept(&why));
    // The mended value replaces 9o in place and hold_ms=250 stays; the unknown section survives as
    // lines starting with ';'; V gets no hold line although the summary gives it the default 500.
    QCOMPARE(ReadTestFile(kFile), QByteArray("[V]\nmin=10\nmax=15\n[C]\nmax=90\nhold_ms=250\n;[X]\n;max=1\n"));
    const TLimitsLoad back = LoadSafetyLimits(kFile);
    QCOMPARE(int(back.Status), int(TLimitsStatus::InForce));
    QVERIFY(back.Limits == m_dialog->Limits());
    QCOMPARE(m_dialog->Message->text(),
             QStringLiteral("Saved limits.ini: V min 10 max 15 hold 500 ms; C max 90 hold 250 ms"));
}

// A bench user's file: Ok after one change leaves every comment, blank line and key where it
// was, and only that value changed.
void TestLimitsDialog::okKeepsTheFilesComments()
{
    const QByteArray before("; Bench 3: raise these only with the bench lead's word.\r\n"
                            "\r\n"
                            "[C]\r\n"
                            "; head temperature, the sensor under the plug\r\n"
                            "max = 90    ; 95 burnt a plug\r\n"
                            "hold_ms = 500\r\n"
                            "\r\n"
                            "; the fuse is 10 A\r\n"
                            "[A]\r\n"
                            "max = 8\r\n");
    WriteTestFile(kFile, before);
    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    // selectAll so the typed 85 replaces 90 instead of being added to it.
    edit(chC, lfMax)->selectAll();
    QTest::keyClicks(edit(chC, lfMax), QStringLiteral("85"));
    button(QDialogButtonBox::Ok)->click();
    QVERIFY(!m_dialog->isVisible());
    // The copy is needed because replace changes the array it is called on; the expected file
    // differs from before only in 90 becoming 85, with CR LF, spacing and the trailing comment
    // kept.
    QCOMPARE(ReadTestFile(kFile), QByteArray(before).replace("max = 90    ;", "max = 85    ;"));
    // A comes before C in channel order, and A's hold is the default 500.
    QCOMPARE(SafetyLimitsSummary(LoadSafetyLimits(kFile).Limits), QStringLiteral("A max 8 hold 500 ms; C max 85 hold 500 ms"));
}

// Cancel emits rejected and hides the dialog; the file and the loaded limits stay as they were
// although a field was changed.
void TestLimitsDialog::cancelSavesNothing()
{
    const QByteArray before("[RPM]\nmax=12000\nhold_ms=100\n");
    WriteTestFile(kFile, before);
    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    edit(chR, lfMax)->setText(QStringLiteral("15000"));
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(ReadTestFile(kFile), before);
    QCOMPARE(SafetyLimitsSummary(m_dialog->Limits()), QStringLiteral("RPM max 12000 hold 100 ms"));
}

void TestLimitsDialog::fileCannotBeWritten()
{
    // No folder named missing is expected in the fresh working folder, so the load finds no file
    // and the save cannot write.
    m_dialog->Load(QStringLiteral("missing/limits.ini"));
    QCOMPARE(m_dialog->Message->text(), QStringLiteral("No limits: missing/limits.ini not found"));
    edit(chC, lfMax)->setText(QStringLiteral("90"));
    QString why;
    QVERIFY(!m_dialog->Accept(&why));
    // The prefix is 33 characters, so a size above 34 asks for at least two characters of reason
    // after it.
    QVERIFY2(why.startsWith(QStringLiteral("cannot write missing/limits.ini: ")) && why.size() > 34, qPrintable(why));
    QCOMPARE(m_dialog->Message->text(), QStringLiteral("Not saved: ") + why);
    // A failed write puts no limits in force.
    QVERIFY(!m_dialog->Limits().Any());
}

// Enter in a field is Ok, Escape is Cancel.
void TestLimitsDialog::keyboard()
{
    // No file exists yet at this point, so every field starts empty.
    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    edit(chC, lfMax)->setFocus();
    QTest::keyClicks(edit(chC, lfMax), QStringLiteral("9o"));
    // Return in a field acts as Ok: 9o is refused, the dialog stays open and no file is created.
    QTest::keyClick(edit(chC, lfMax), Qt::Key_Return);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(!QFile::exists(kFile));
    QCOMPARE(edit(chC, lfMax)->selectedText(), QStringLiteral("9o"));   // typing replaces it

    QTest::keyClicks(edit(chC, lfMax), QStringLiteral("90.5"));
    // Now Return saves: the file gets the one section, with the default hold written out.
    QTest::keyClick(edit(chC, lfMax), Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(ReadTestFile(kFile), QByteArray("[C]\nmax=90.5\nhold_ms=500\n"));

    m_dialog->Load(kFile);
    QVERIFY(showDialog());
    edit(chC, lfMax)->setText(QStringLiteral("80"));
    // Escape rejects after a change, so the file keeps 90.5.
    QTest::keyClick(edit(chC, lfMax), Qt::Key_Escape);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QCOMPARE(ReadTestFile(kFile), QByteArray("[C]\nmax=90.5\nhold_ms=500\n"));
}

// QTEST_MAIN for a widget test, creating the QApplication the dialog needs.
QTEST_MAIN(TestLimitsDialog)
#include "tst_limitsdialog.moc"
