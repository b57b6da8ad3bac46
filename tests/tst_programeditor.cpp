// The bench-program editor: its rows, the program they make and how typed text is read (tables,
// no window), then the window against real program files: opening and saving with the final
// set-point, the refusals with their messages, the row buttons and keys, the cell editors typed
// into, and the file choosers. Runs in a German locale, so seconds must keep their point; the
// typing table runs in the C locale too.
#include "programs/BenchProgram.h"
#include "windows/ProgramEditor.h"
#include "base/DecimalText.h"
#include "windows/ProgramRows.h"
#include "Fixtures.h"
#include "LocaleFixture.h"
#include "ModalBox.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <clocale>
#include <memory>

Q_DECLARE_METATYPE(TProgramRow)

namespace {

constexpr int kFinalField = -1;   // in a table of cells typed into: the final set-point

// A program as a file would hold it; the parser is the core's, tested on its own.
TBenchProgram programOf(const char *text)
{
    const TProgramParse parse = ParseProgram(QString::fromUtf8(text), QStringLiteral("test"));
    if (!parse.Ok)
        qFatal("test program does not read: %s", qPrintable(parse.Error));
    return parse.Program;
}

// Rows written "hold 20 30|settle 5|ramp 40 2.5", the way the table shows them.
QVector<TProgramRow> rowsOf(const QString &text)
{
    QVector<TProgramRow> rows;
    for (const QString &line : text.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(u' ');
        TProgramRow row;
        if (!CommandOfWord(words[0], &row.Command))
            qFatal("test row has no command: %s", qPrintable(line));
        row.Seconds = words.last().toDouble();
        if (row.IsStep())
            row.SetPoint = words[1].toInt();
        rows.append(row);
    }
    return rows;
}

// Switches the C library's and Qt's default locale, which the cell editors opened after it take;
// the German one is the test's own (initTestCase).
void enterLocale(bool german)
{
    std::setlocale(LC_ALL, german ? "de_DE.UTF-8" : "C");
    QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
}

// The text an editor shows, whether it is a line or holds one.
QString shownText(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        line = editor->findChild<QLineEdit *>();
    return line ? line->text() : QStringLiteral("(no line)");
}

QString textOf(const QVector<TProgramRow> &rows)
{
    QStringList lines;
    for (const TProgramRow &row : rows) {
        const QString seconds = QString::number(row.Seconds);
        lines << (row.IsStep() ? QStringLiteral("%1 %2 %3").arg(CommandWord(row.Command)).arg(row.SetPoint).arg(seconds)
                               : QStringLiteral("settle ") + seconds);
    }
    return lines.join(u'|');
}

} // namespace

class TestProgramEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsOfProgram_data();
    void rowsOfProgram();
    void programOfRows_data();
    void programOfRows();
    void newRow_data();
    void newRow();
    void readTyped_data();
    void readTyped();

    void window();
    void openAndSave();
    void finalKept_data();
    void finalKept();
    void openRefused_data();
    void openRefused();
    void saveRefused_data();
    void saveRefused();
    void saveFailsWithReason();
    void rowButtons();
    void rowKeys();
    void saveTakesAnOpenEdit();
    void commandChange();
    void typedAndSaved_data();
    void typedAndSaved();
    void refusedTextAndFocus();
    void modelTakes_data();
    void modelTakes();
    void fileChoosers();
    void openAsksBeforeDiscarding();
    void newStepsShownAndSaved();

private:
    QAbstractItemModel *model() const { return m_editor->Table->model(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // The table as shown, "hold 20 30|settle 1.5", read from its cells.
    QString tableText() const;
    QStringList stepNumbers() const;
    int currentRow() const { return m_editor->Table->currentIndex().row(); }
    // Opens the editor of a cell as F2 does; nullptr when none opens.
    QWidget *openEditor(int row, int column);
    // Enter in a cell editor: the view takes its text at the next turn of the event loop.
    void commit(QWidget *editor);

    GermanLocale m_locale;
    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TProgramEditor> m_editor;
};

void TestProgramEditor::initTestCase()
{
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestProgramEditor::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("programs")));
    m_editor = std::make_unique<TProgramEditor>();
    // no test may open a real file dialog
    m_editor->ChooseOpenFile = [](QWidget *, const QString &) -> QString { qFatal("unexpected open dialog"); };
    m_editor->ChooseSaveFile = [](QWidget *, const QString &) -> QString { qFatal("unexpected save dialog"); };
}

void TestProgramEditor::cleanup()
{
    enterLocale(true);
    m_editor.reset();
    m_folder.reset();
}

QString TestProgramEditor::tableText() const
{
    QStringList lines;
    for (int r = 0; r < model()->rowCount(); ++r) {
        QStringList words;
        for (int c = 0; c < model()->columnCount(); ++c) {
            if (!cell(r, c).isEmpty())
                words << cell(r, c);
        }
        lines << words.join(u' ');
    }
    return lines.join(u'|');
}

QStringList TestProgramEditor::stepNumbers() const
{
    QStringList numbers;
    for (int r = 0; r < model()->rowCount(); ++r)
        numbers << model()->headerData(r, Qt::Vertical).toString();
    return numbers;
}

QWidget *TestProgramEditor::openEditor(int row, int column)
{
    QTableView *table = m_editor->Table;
    table->setFocus();
    table->setCurrentIndex(model()->index(row, column));
    if (table->currentIndex() != model()->index(row, column))
        return nullptr;   // a cell that is off cannot be current
    QTest::keyClick(table, Qt::Key_F2);
    return table->indexWidget(model()->index(row, column));
}

void TestProgramEditor::commit(QWidget *editor)
{
    QPointer<QWidget> open(editor);
    QTest::keyClick(editor, Qt::Key_Enter);
    QCoreApplication::processEvents();
    QVERIFY(!open || !open->isVisible());   // closed, deleted later
}

// ---- the rows alone

void TestProgramEditor::rowsOfProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("steps only") << "hold 20 30\nramp 40 2.5\n" << "hold 20 30|ramp 40 2.5" << QStringList{"1", "2"};
    QTest::newRow("settle where it changes")
        << "hold 10 5\nsettle 4\nhold 20 30\nramp 40 2.5\nsettle 2\nhold 40 10\n"
        << "hold 10 5|settle 4|hold 20 30|ramp 40 2.5|settle 2|hold 40 10" << QStringList{"1", "", "2", "3", "", "4"};
    QTest::newRow("settle before the first step") << "settle 0\nhold 1 1\n" << "settle 0|hold 1 1" << QStringList{"", "1"};
    QTest::newRow("settle lines that change nothing")
        << "settle 2\nhold 1 1\nsettle 3\nsettle 3\nhold 2 2\n" << "hold 1 1|settle 3|hold 2 2" << QStringList{"1", "", "2"};
}

// A program shown as rows makes the same program again, its steps numbered as CheckProgram
// and the runner number them.
void TestProgramEditor::rowsOfProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, rows);
    QFETCH(QStringList, numbers);
    const TBenchProgram p = programOf(program.toUtf8().constData());
    const QVector<TProgramRow> shown = RowsOfProgram(p);
    QCOMPARE(textOf(shown), rows);
    QVERIFY(ProgramOfRows(shown) == p);
    QStringList stepNumbers;
    for (int n : StepNumbers(shown))
        stepNumbers << (n > 0 ? QString::number(n) : QString());
    QCOMPARE(stepNumbers, numbers);
}

void TestProgramEditor::programOfRows_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("program");
    QTest::newRow("settle after the last step sets nothing") << "hold 20 30|settle 5" << "hold 20 30\n";
    QTest::newRow("of two settles the lower counts") << "settle 5|settle 1|hold 20 30" << "settle 1\nhold 20 30\n";
    QTest::newRow("a settle holds for every step below it")
        << "settle 0.5|hold 20 30|ramp 40 5|hold 40 9" << "settle 0.5\nhold 20 30\nramp 40 5\nhold 40 9\n";
    QTest::newRow("settle only") << "settle 5" << "";
}

// Rows the user arranged make the program a file with the same lines would.
void TestProgramEditor::programOfRows()
{
    QFETCH(QString, rows);
    QFETCH(QString, program);
    QCOMPARE(ProgramText(ProgramOfRows(rowsOf(rows))), program);
}

void TestProgramEditor::newRow_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("added");
    QTest::newRow("empty table") << "" << -1 << "hold 1 10";
    QTest::newRow("below a step: a copy as a hold") << "hold 10 5|ramp 40 2.5|hold 40 9" << 1 << "hold 40 2.5";
    QTest::newRow("below a settle: the step above it") << "hold 20 30|settle 5|hold 40 9" << 1 << "hold 20 30";
    QTest::newRow("no step above: the first one") << "settle 5|hold 30 12" << 0 << "hold 30 12";
    QTest::newRow("before the first row") << "settle 5|hold 30 12" << -1 << "hold 30 12";
}

void TestProgramEditor::newRow()
{
    QFETCH(QString, rows);
    QFETCH(int, after);
    QFETCH(QString, added);
    QCOMPARE(textOf({NewRowAfter(rowsOf(rows), after)}), added);
}

void TestProgramEditor::readTyped_data()
{
    QTest::addColumn<QString>("field");   // set-point, or seconds of a hold or settle, or final
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("read");    // the value read, or "" when refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("set-point") << "set-point" << "45" << "45" << "";
    QTest::newRow("spaces and tabs around") << "set-point" << " \t45 " << "45" << "";
    QTest::newRow("a space inside") << "set-point" << "4 5" << "" << "set-point \"4 5\" is not a whole number";
    QTest::newRow("no-break space is no space")
        << "set-point" << "45\u00A0" << "" << "set-point \"45\u00A0\" is not a whole number";
    QTest::newRow("set-point beyond 64 bits")
        << "set-point" << "99999999999999999999" << "" << "set-point \"99999999999999999999\" is out of range 1 to 99";
    QTest::newRow("a hold of 0 s") << "hold" << "0" << "" << "seconds \"0\" is out of range (more than 0, at most 86400)";
    QTest::newRow("a settle of 0 s") << "settle" << "0" << "0" << "";
    QTest::newRow("a settle of minus 0 s") << "settle" << "-0" << "0" << "";
    QTest::newRow("a settle of minus 1 s") << "settle" << "-1" << "" << "seconds \"-1\" is out of range 0 to 86400";
    QTest::newRow("seconds with a point") << "hold" << ".25" << "0.25" << "";
    QTest::newRow("seconds with a comma") << "settle" << "0,5" << "" << "seconds \"0,5\" is not a number";
    QTest::newRow("final set-point") << "final" << "40" << "40" << "";
    QTest::newRow("final keep") << "final" << " keep " << "keep" << "";
    QTest::newRow("final Keep") << "final" << "Keep" << "" << "final set-point \"Keep\" is neither a whole number nor keep";
    QTest::newRow("no final") << "final" << "" << "" << "final set-point \"\" is neither a whole number nor keep";
    QTest::newRow("final 0") << "final" << "0" << "" << "final set-point \"0\" is out of range 1 to 99";
}

// What is typed is read as a word of a program file, with the file's reasons.
void TestProgramEditor::readTyped()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, read);
    QFETCH(QString, refusal);
    QString why;
    QString value;
    if (field == QLatin1String("set-point") || field == QLatin1String("final")) {
        int v = -1;
        why = field == QLatin1String("final") ? ReadFinalText(typed, &v) : ReadSetPointText(typed, &v);
        value = field == QLatin1String("final") ? FinalWord(v) : QString::number(v);
    } else {
        double v = -1;
        why = ReadSecondsText(field == QLatin1String("settle") ? TRowCommand::Settle : TRowCommand::Hold, typed, &v);
        value = PlainDecimalText(v);
    }
    QCOMPARE(why, refusal);
    if (refusal.isEmpty())
        QCOMPARE(value, read);
}

// ---- the window

void TestProgramEditor::window()
{
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Bench program[*]"));
    QVERIFY(!m_editor->isWindowModified());
    QCOMPARE(m_editor->FileName(), QString());
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Command"));
    QCOMPARE(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Set-point"));
    QCOMPARE(model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Seconds"));
    const QList<QWidget *> controls = {m_editor->Table, m_editor->AddButton, m_editor->RemoveButton,
                                       m_editor->UpButton, m_editor->DownButton, m_editor->FinalEdit,
                                       m_editor->OpenButton, m_editor->SaveButton, m_editor->CloseButton};
    for (QWidget *w : controls)
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(m_editor->FinalEdit->text(), QStringLiteral("1"));
    QVERIFY(m_editor->Program().FinalSetPoint == kMinSetPoint);
    QVERIFY(m_editor->SaveButton->toolTip().contains(QStringLiteral("Comments")));

    // with nothing to act on, the row buttons are off; Enter presses no button
    QVERIFY(m_editor->AddButton->isEnabled());
    QVERIFY(!m_editor->RemoveButton->isEnabled());
    for (QPushButton *b : m_editor->findChildren<QPushButton *>())
        QVERIFY2(!b->autoDefault() && !b->isDefault(), qPrintable(b->objectName()));

    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    // Tab goes through them as they stand, the final set-point under the table's buttons
    m_editor->SetProgram(programOf("hold 10 1\nhold 20 1\nhold 30 1\n"));
    m_editor->Table->setCurrentIndex(model()->index(1, 0));
    m_editor->Table->setFocus();
    for (int i = 1; i < controls.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), controls.at(i));
    }
    m_editor->CloseButton->click();
    QVERIFY(!m_editor->isVisible());
}

void TestProgramEditor::openAndSave()
{
    WriteTestFile(QStringLiteral("programs/warmup.txt"),
              "# warm-up\nsettle 1.5\nhold 20 30   # idle\n\nramp 40 2.5\nhold 40 60\n");
    QString error = QStringLiteral("(untouched)");
    QVERIFY(m_editor->LoadFile(QStringLiteral("programs/warmup.txt"), &error));
    QCOMPARE(error, QStringLiteral("(untouched)"));
    QCOMPARE(m_editor->FileName(), QStringLiteral("programs/warmup.txt"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Bench program - warmup.txt[*]"));
    QVERIFY(!m_editor->isWindowModified());
    QCOMPARE(tableText(), QStringLiteral("settle 1.5|hold 20 30|ramp 40 2.5|hold 40 60"));
    QCOMPARE(stepNumbers(), (QStringList{"", "1", "2", "3"}));
    QVERIFY(m_editor->Program() == LoadProgram(QStringLiteral("programs/warmup.txt")).Program);
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Opened programs/warmup.txt: 3 steps"));

    QVERIFY(model()->setData(model()->index(3, 2), 45.25));
    QVERIFY(m_editor->isWindowModified());
    QSignalSpy saved(m_editor.get(), &TProgramEditor::Saved);
    QVERIFY(m_editor->SaveFile(QStringLiteral("programs/copy.txt"), &error));
    QCOMPARE(ReadTestFile(QStringLiteral("programs/copy.txt")), QByteArray("settle 1.5\nhold 20 30\nramp 40 2.5\nhold 40 45.25\n"));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("programs/copy.txt"));
    QCOMPARE(m_editor->FileName(), QStringLiteral("programs/copy.txt"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Bench program - copy.txt[*]"));
    QVERIFY(!m_editor->isWindowModified());
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Saved programs/copy.txt"));
    // the file opened is left as it was
    QVERIFY(ReadTestFile(QStringLiteral("programs/warmup.txt")).startsWith("# warm-up\n"));
}

// Lines the table does not edit cell by cell are shown whole, numbered as CheckProgram counts,
// and saved back as the file held them (its comments and indents aside); max-setpoint and
// gains stay, and a profile is the one read beside the file.
void TestProgramEditor::newStepsShownAndSaved()
{
    WriteTestFile(QStringLiteral("programs/f.csv"), "seconds,setpoint\n0,20\n1,30\n2,30\n");
    const QByteArray text = "max-setpoint 80\ngains 0.2 0.1\nsettle 5\nhold-rpm 1500 60\nrepeat 2\n  sine 50 10 4 60\n"
                            "  settle 3\n  chirp 40 20 0.1 2 90\nend\nhold 15 600 until C < 40\nprofile f.csv 2\nfinal 10\n";
    WriteTestFile(QStringLiteral("programs/new.txt"), text);
    QString error;
    QVERIFY2(m_editor->LoadFile(QStringLiteral("programs/new.txt"), &error), qPrintable(error));
    QCOMPARE(tableText(), QStringLiteral("settle 5|hold-rpm 1500 60|repeat 2|sine 50 10 4 60|settle 3|chirp 40 20 0.1 2 90|end|"
                                         "hold 15 600 until C < 40|profile f.csv 2"));
    QCOMPARE(stepNumbers(), (QStringList{"", "1", "", "2", "", "3", "", "4", "5"}));
    QVERIFY(!(model()->flags(model()->index(1, 0)) & Qt::ItemIsEditable));
    QVERIFY(!model()->setData(model()->index(1, 2), 30.0));
    const TBenchProgram loaded = LoadProgram(QStringLiteral("programs/new.txt")).Program;
    QVERIFY(m_editor->Program() == loaded);
    QVERIFY(m_editor->SaveFile(QStringLiteral("programs/saved.txt"), &error));
    QCOMPARE(ReadTestFile(QStringLiteral("programs/saved.txt")), text);
    // a row moved keeps its line: the block now starts after the hold-rpm
    m_editor->Table->setCurrentIndex(model()->index(2, 0));
    m_editor->UpButton->click();
    QCOMPARE(ProgramText(m_editor->Program()).section(u'\n', 2, 4), QStringLiteral("repeat 2\n  settle 5\n  hold-rpm 1500 60"));
}

void TestProgramEditor::finalKept_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("none") << QByteArray("hold 20 30\n") << "1" << QByteArray("hold 20 30\n");
    QTest::newRow("keep") << QByteArray("hold 20 30\nfinal keep\n") << "keep" << QByteArray("hold 20 30\nfinal keep\n");
    QTest::newRow("a set-point") << QByteArray("hold 20 30\nfinal 40\n") << "40" << QByteArray("hold 20 30\nfinal 40\n");
    QTest::newRow("first in the file, last when saved")
        << QByteArray("final 99 # full\nsettle 1\nhold 20 30\n") << "99" << QByteArray("settle 1\nhold 20 30\nfinal 99\n");
    QTest::newRow("the minimum said outright") << QByteArray("hold 20 30\nfinal 1\n") << "1" << QByteArray("hold 20 30\n");
}

// The final line of a file opened is shown under the table and saved again, so that Open then
// Save leaves the program as it runs.
void TestProgramEditor::finalKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    WriteTestFile(QStringLiteral("programs/a.txt"), file);
    QVERIFY(m_editor->LoadFile(QStringLiteral("programs/a.txt"), nullptr));
    QCOMPARE(m_editor->FinalEdit->text(), shown);
    QVERIFY(m_editor->Program() == LoadProgram(QStringLiteral("programs/a.txt")).Program);
    QString why;
    QVERIFY2(m_editor->SaveFile(QStringLiteral("programs/b.txt"), &why), qPrintable(why));
    QCOMPARE(ReadTestFile(QStringLiteral("programs/b.txt")), saved);
    QVERIFY(!m_editor->isWindowModified());
}

void TestProgramEditor::openRefused_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command") << QByteArray("hold 20 30\nhodl 20 30\n")
                                     << "programs/bad.txt:2: unknown command \"hodl\" (hold, ramp, hold-rpm, sine, chirp, profile, repeat, end, settle, "
                                        "final, max-setpoint or gains)";
    QTest::newRow("decimal comma") << QByteArray("# the locale's comma\nhold 20 2,5\n")
                                   << "programs/bad.txt:2: seconds \"2,5\" is not a number";
    QTest::newRow("comments only") << QByteArray("# nothing yet\n") << "programs/bad.txt: no hold or ramp step";
    QTest::newRow("no file") << QByteArray()
                             << "programs/bad.txt: cannot be read: No such file or directory";
}

// A file the parser refuses is not shown: the table, the file name and the title stay.
void TestProgramEditor::openRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    WriteTestFile(QStringLiteral("programs/good.txt"), "hold 20 30\nramp 40 2.5\n");
    QVERIFY(m_editor->LoadFile(QStringLiteral("programs/good.txt"), nullptr));
    QVERIFY(model()->setData(model()->index(0, 1), 25));
    if (!content.isEmpty())
        WriteTestFile(QStringLiteral("programs/bad.txt"), content);

    QString why;
    QVERIFY(!m_editor->LoadFile(QStringLiteral("programs/bad.txt"), &why));
    QCOMPARE(why, error);
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not opened: ") + error);
    QCOMPARE(tableText(), QStringLiteral("hold 25 30|ramp 40 2.5"));
    QCOMPARE(m_editor->FileName(), QStringLiteral("programs/good.txt"));
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("Bench program - good.txt[*]"));
    QVERIFY(m_editor->isWindowModified());
}

void TestProgramEditor::saveRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("current");
    // edits of "hold 10 5|settle 4|hold 20 30|ramp 40 2.5", numbered 1, -, 2, 3
    QTest::newRow("a hold of 0 s") << 2 << 2 << QVariant(0.0)
                                   << "step 2: seconds 0 is out of range (more than 0, at most 86400)" << 2;
    QTest::newRow("more than a day") << 3 << 2 << QVariant(QStringLiteral("86400.5"))
                                     << "step 3: seconds 86400.5 is out of range (more than 0, at most 86400)" << 3;
    QTest::newRow("a settle longer than a day") << 1 << 2 << QVariant(90000.0)
                                                << "step 2: settle seconds 90000 is out of range 0 to 86400" << 2;
    // no step to point at: the current row stays
    QTest::newRow("no step left") << 0 << 0 << QVariant(QStringLiteral("settle")) << "no hold or ramp step" << 3;
}

// A program that cannot run is not written; the fault names the step as the table numbers it,
// and that row becomes current.
void TestProgramEditor::saveRefused()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    QFETCH(int, current);
    m_editor->SetProgram(programOf("hold 10 5\nsettle 4\nhold 20 30\nramp 40 2.5\n"));
    if (error == QLatin1String("no hold or ramp step")) {
        for (int r : {2, 3})
            QVERIFY(model()->setData(model()->index(r, 0), QStringLiteral("settle")));
    }
    QVERIFY(model()->setData(model()->index(row, column), value));
    m_editor->Table->setCurrentIndex(model()->index(model()->rowCount() - 1, 0));

    QSignalSpy saved(m_editor.get(), &TProgramEditor::Saved);
    QString why;
    QVERIFY(!m_editor->SaveFile(QStringLiteral("programs/p.txt"), &why));
    QCOMPARE(why, error);
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not saved: ") + error);
    QVERIFY(!QFile::exists(QStringLiteral("programs/p.txt")));
    QCOMPARE(saved.count(), 0);
    QCOMPARE(currentRow(), current);
    QCOMPARE(m_editor->FileName(), QString());
}

void TestProgramEditor::saveFailsWithReason()
{
    m_editor->SetProgram(programOf("hold 10 5\n"));
    QSignalSpy saved(m_editor.get(), &TProgramEditor::Saved);
    QString why;
    QVERIFY(!m_editor->SaveFile(QStringLiteral("missing/p.txt"), &why));
    QVERIFY2(why.startsWith(QStringLiteral("cannot write missing/p.txt: ")) && why.size() > 28, qPrintable(why));
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not saved: ") + why);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(m_editor->FileName(), QString());
    QVERIFY(m_editor->isWindowModified());
}

void TestProgramEditor::rowButtons()
{
    m_editor->SetProgram(programOf("hold 10 5\nramp 20 10\nhold 30 15\n"));
    QCOMPARE(currentRow(), 0);
    QVERIFY(!m_editor->UpButton->isEnabled());
    QVERIFY(m_editor->DownButton->isEnabled());

    m_editor->DownButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 20 10|hold 10 5|hold 30 15"));
    QCOMPARE(currentRow(), 1);
    m_editor->DownButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 20 10|hold 30 15|hold 10 5"));
    QCOMPARE(currentRow(), 2);
    QVERIFY(m_editor->UpButton->isEnabled());
    QVERIFY(!m_editor->DownButton->isEnabled());
    m_editor->UpButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 20 10|hold 10 5|hold 30 15"));
    QCOMPARE(currentRow(), 1);

    m_editor->AddButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 20 10|hold 10 5|hold 10 5|hold 30 15"));
    QCOMPARE(currentRow(), 2);
    QCOMPARE(stepNumbers(), (QStringList{"1", "2", "3", "4"}));

    m_editor->Table->setCurrentIndex(model()->index(0, 0));
    m_editor->RemoveButton->click();
    QCOMPARE(tableText(), QStringLiteral("hold 10 5|hold 10 5|hold 30 15"));
    QCOMPARE(currentRow(), 0);
    m_editor->Table->setCurrentIndex(model()->index(2, 0));
    m_editor->RemoveButton->click();
    QCOMPARE(currentRow(), 1);   // the last row gone: the one above it is current
    m_editor->RemoveButton->click();
    m_editor->RemoveButton->click();
    QCOMPARE(model()->rowCount(), 0);
    QVERIFY(!m_editor->RemoveButton->isEnabled());
    QVERIFY(!m_editor->UpButton->isEnabled());
    QVERIFY(!m_editor->DownButton->isEnabled());

    m_editor->AddButton->click();
    QCOMPARE(tableText(), QStringLiteral("hold 1 10"));
    QCOMPARE(currentRow(), 0);
    QVERIFY(m_editor->isWindowModified());
}

// Insert and Delete on the table act as Add step and Remove step; an open cell editor keeps
// them for its text.
void TestProgramEditor::rowKeys()
{
    m_editor->SetProgram(programOf("hold 10 5\nramp 20 10\n"));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    QTableView *table = m_editor->Table;
    table->setFocus();
    table->setCurrentIndex(model()->index(1, 0));
    QTest::keyClick(table, Qt::Key_Insert);
    QCOMPARE(tableText(), QStringLiteral("hold 10 5|ramp 20 10|hold 20 10"));
    QCOMPARE(currentRow(), 2);
    table->setCurrentIndex(model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(tableText(), QStringLiteral("ramp 20 10|hold 20 10"));

    QWidget *editor = openEditor(0, 2);
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Delete);
    commit(editor);
    QCOMPARE(tableText(), QStringLiteral("ramp 20 1|hold 20 10"));
}

// Save pressed by its key (Alt+S), which leaves the focus where it is, while a cell editor
// still holds what was typed: that is saved with the rest.
void TestProgramEditor::saveTakesAnOpenEdit()
{
    m_editor->SetProgram(programOf("hold 20 30\n"));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("programs/p.txt"));
    m_editor->ChooseSaveFile = [path](QWidget *, const QString &) { return path; };
    QWidget *editor = openEditor(0, 2);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("12.5"));
    m_editor->SaveButton->click();   // what the key does, without taking the focus
    QCOMPARE(ReadTestFile(path), QByteArray("hold 20 12.5\n"));
    QCOMPARE(cell(0, 2), QStringLiteral("12.5"));
}

// Choosing settle in a row's command list turns its set-point off and takes the row out of
// the step numbers; a step again, it has its set-point back.
void TestProgramEditor::commandChange()
{
    m_editor->SetProgram(programOf("hold 20 30\nhold 40 10\n"));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));

    auto *combo = qobject_cast<QComboBox *>(openEditor(0, 0));
    QVERIFY(combo);
    QCOMPARE(combo->accessibleName(), QStringLiteral("Command"));
    QCOMPARE(combo->currentText(), QStringLiteral("hold"));
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    // taken at once, before the editor closes
    QCOMPARE(cell(0, 0), QStringLiteral("settle"));
    commit(combo);

    QCOMPARE(tableText(), QStringLiteral("settle 30|hold 40 10"));
    QVERIFY(!(model()->flags(model()->index(0, 1)) & (Qt::ItemIsEnabled | Qt::ItemIsEditable)));
    QCOMPARE(openEditor(0, 1), nullptr);
    QCOMPARE(stepNumbers(), (QStringList{"", "1"}));
    QVERIFY(m_editor->Program() == programOf("settle 30\nhold 40 10\n"));

    combo = qobject_cast<QComboBox *>(openEditor(0, 0));
    QVERIFY(combo);
    QTest::keyClick(combo, Qt::Key_Up);
    commit(combo);
    QCOMPARE(tableText(), QStringLiteral("ramp 20 30|hold 40 10"));
    QVERIFY(model()->flags(model()->index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(stepNumbers(), (QStringList{"1", "2"}));
}

void TestProgramEditor::typedAndSaved_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<int>("column");   // of row 0 of "hold 20 30", or kFinalField
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("file");   // what Save writes; nothing when refused
    QTest::addColumn<QString>("refusal");
    const int setPoint = 1;
    const int seconds = 2;
    const int final = kFinalField;
    struct Case
    {
        const char *name;
        int column;
        const char *typed;
        const char *file;
        const char *refusal;
    };
    const Case cases[] = {
        {"seconds with a point", seconds, "2.5", "hold 20 2.5\n", ""},
        {"seconds with a comma", seconds, "1,5", "", "seconds \"1,5\" is not a number"},
        {"seconds with thousands", seconds, "1.000,5", "", "seconds \"1.000,5\" is not a number"},
        {"seconds with sign and exponent", seconds, "-1e3", "", "seconds \"-1e3\" is not a number"},
        {"seconds with a unit", seconds, "30s", "", "seconds \"30s\" is not a number"},
        {"a lone point", seconds, ".", "", "seconds \".\" is not a number"},
        {"no seconds", seconds, "", "", "seconds \"\" is not a number"},
        {"a hold of no time", seconds, "0", "", "seconds \"0\" is out of range (more than 0, at most 86400)"},
        {"a day", seconds, "86400", "hold 20 86400\n", ""},
        {"spaces around seconds", seconds, " 12 ", "hold 20 12\n", ""},
        {"set-point", setPoint, "45", "hold 45 30\n", ""},
        {"set-point with sign and zeros", setPoint, "+07", "hold 7 30\n", ""},
        {"set-point with a comma", setPoint, "1,5", "", "set-point \"1,5\" is not a whole number"},
        {"set-point with a point", setPoint, "1.5", "", "set-point \"1.5\" is not a whole number"},
        {"set-point with thousands", setPoint, "1.000", "", "set-point \"1.000\" is not a whole number"},
        {"set-point above 99", setPoint, "150", "", "set-point \"150\" is out of range 1 to 99"},
        {"set-point 0", setPoint, "0", "", "set-point \"0\" is out of range 1 to 99"},
        {"no set-point", setPoint, "", "", "set-point \"\" is not a whole number"},
        {"final set-point", final, "40", "hold 20 30\nfinal 40\n", ""},
        {"final keep", final, "keep", "hold 20 30\nfinal keep\n", ""},
        {"final minimum", final, "1", "hold 20 30\n", ""},
        {"final with a comma", final, "1,5", "", "final set-point \"1,5\" is neither a whole number nor keep"},
        {"final Keep", final, "Keep", "", "final set-point \"Keep\" is neither a whole number nor keep"},
        {"final 0", final, "0", "", "final set-point \"0\" is out of range 1 to 99"},
        {"final 100", final, "100", "", "final set-point \"100\" is out of range 1 to 99"},
    };
    for (bool german : {false, true}) {
        for (const Case &c : cases) {
            QTest::addRow("%s, %s", german ? "de_DE" : "C", c.name)
                << german << c.column << QString::fromUtf8(c.typed) << QByteArray(c.file) << QString::fromUtf8(c.refusal);
        }
    }
}

// What the keyboard puts into a cell is read as a program file reads its words, in the C and
// in a German locale: taken and saved as typed, or refused with the file's reason, the cell
// unchanged, the text left as typed to be mended, and nothing saved while it is there.
void TestProgramEditor::typedAndSaved()
{
    QFETCH(bool, german);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    enterLocale(german);
    m_editor->SetProgram(programOf("hold 20 30\n"));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    const bool cell = column != kFinalField;
    QPointer<QWidget> editor = cell ? openEditor(0, column) : m_editor->FinalEdit;
    QVERIFY(editor);
    if (!cell)
        editor->setFocus();
    const char *const names[] = {"Final set-point", "", "Set-point", "Seconds"};
    QCOMPARE(editor->accessibleName(), QLatin1String(names[column + 1]));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, typed);
    QCOMPARE(shownText(editor), typed);   // no keystroke dropped or changed
    QTest::keyClick(editor, Qt::Key_Enter);
    QCoreApplication::processEvents();

    QString why;
    if (refusal.isEmpty()) {
        QVERIFY(!cell || !editor || !editor->isVisible());
        QVERIFY2(m_editor->SaveFile(QStringLiteral("programs/p.txt"), &why), qPrintable(why));
        QCOMPARE(ReadTestFile(QStringLiteral("programs/p.txt")), file);
        return;
    }
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not taken: ") + refusal);
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(shownText(editor), typed);
    QCOMPARE(tableText(), QStringLiteral("hold 20 30"));
    QVERIFY(m_editor->Program() == programOf("hold 20 30\n"));
    QVERIFY(!m_editor->SaveFile(QStringLiteral("programs/p.txt"), &why));
    QCOMPARE(why, refusal);
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not saved: ") + refusal);
    QVERIFY(!QFile::exists(QStringLiteral("programs/p.txt")));
}

// A refused text stays in its cell's editor when the focus goes to a button, so that Save
// pressed with the mouse refuses it rather than writing the value under it; moving to another
// cell leaves the cell as it was, and says so.
void TestProgramEditor::refusedTextAndFocus()
{
    m_editor->SetProgram(programOf("hold 20 30\n"));
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    int asked = 0;
    m_editor->ChooseSaveFile = [&asked](QWidget *, const QString &) {
        ++asked;
        return QDir::current().absoluteFilePath(QStringLiteral("programs/p.txt"));
    };
    QPointer<QWidget> editor = openEditor(0, 2);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("1,5"));

    QTest::mouseClick(m_editor->SaveButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_editor->SaveButton));
    QCOMPARE(asked, 0);
    QVERIFY(!QFile::exists(QStringLiteral("programs/p.txt")));
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not saved: seconds \"1,5\" is not a number"));
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(shownText(editor), QStringLiteral("1,5"));

    m_editor->Table->setCurrentIndex(model()->index(0, 1));
    QCoreApplication::processEvents();
    QVERIFY(!editor || !editor->isVisible());
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not taken: seconds \"1,5\" is not a number"));
    QCOMPARE(tableText(), QStringLiteral("hold 20 30"));
    QVERIFY(m_editor->Program() == programOf("hold 20 30\n"));
    m_editor->SaveButton->click();
    QCOMPARE(asked, 1);
    QCOMPARE(ReadTestFile(QStringLiteral("programs/p.txt")), QByteArray("hold 20 30\n"));
}

void TestProgramEditor::modelTakes_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");   // row 0 of "hold 20 30" afterwards
    QTest::newRow("set-point as a number") << 1 << QVariant(45) << "hold 45 30";
    QTest::newRow("set-point as text") << 1 << QVariant(QStringLiteral("45")) << "hold 45 30";
    QTest::newRow("whole set-point as a double") << 1 << QVariant(45.0) << "hold 45 30";
    QTest::newRow("set-point with a fraction is not rounded") << 1 << QVariant(15.7) << "hold 20 30";
    QTest::newRow("set-point text with a comma") << 1 << QVariant(QStringLiteral("1,5")) << "hold 20 30";
    QTest::newRow("set-point out of range") << 1 << QVariant(150) << "hold 20 30";
    QTest::newRow("seconds as a number") << 2 << QVariant(2.5) << "hold 20 2.5";
    QTest::newRow("seconds as text") << 2 << QVariant(QStringLiteral("2.5")) << "hold 20 2.5";
    QTest::newRow("seconds text with a comma") << 2 << QVariant(QStringLiteral("2,5")) << "hold 20 30";
}

// The model takes a value by the program file's rules too (its range as a step's is Save's
// to check): a text that is no number, or a set-point with a fraction, leaves the cell.
void TestProgramEditor::modelTakes()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    m_editor->SetProgram(programOf("hold 20 30\n"));
    QCOMPARE(model()->setData(model()->index(0, column), value), shown != QLatin1String("hold 20 30"));
    QCOMPARE(tableText(), shown);
}

void TestProgramEditor::fileChoosers()
{
    QVERIFY(QDir().rmdir(QStringLiteral("programs")));
    const QString programs = QDir::current().absoluteFilePath(QStringLiteral("programs"));
    QStringList offered;
    QString answer;
    const auto chooser = [&](QWidget *parent, const QString &suggested) {
        [&] { QCOMPARE(parent, static_cast<QWidget *>(m_editor.get())); }();
        offered << suggested;
        return answer;
    };
    m_editor->ChooseOpenFile = chooser;
    m_editor->ChooseSaveFile = chooser;
    QSignalSpy saved(m_editor.get(), &TProgramEditor::Saved);

    // a program that cannot run is refused before a file is asked for
    m_editor->SaveButton->click();
    QVERIFY(offered.isEmpty());
    QCOMPARE(m_editor->Message->text(), QStringLiteral("Not saved: no hold or ramp step"));

    // cancelled: the programs folder is there, nothing in it
    m_editor->SetProgram(programOf("hold 20 30\n"));
    m_editor->SaveButton->click();
    QCOMPARE(offered, QStringList{programs + QStringLiteral("/program.txt")});
    QVERIFY(QDir(programs).isEmpty());
    QCOMPARE(saved.count(), 0);

    answer = programs + QStringLiteral("/idle.txt");
    m_editor->SaveButton->click();
    QCOMPARE(ReadTestFile(answer), QByteArray("hold 20 30\n"));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(m_editor->FileName(), answer);

    // open starts where the file shown is; cancelled, it changes nothing
    WriteTestFile(QStringLiteral("other.txt"), "ramp 50 3\n");
    offered.clear();
    answer.clear();
    m_editor->OpenButton->click();
    QCOMPARE(offered, QStringList{programs});
    QCOMPARE(tableText(), QStringLiteral("hold 20 30"));
    answer = QDir::current().absoluteFilePath(QStringLiteral("other.txt"));
    m_editor->OpenButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 50 3"));
    QCOMPARE(m_editor->FileName(), answer);

    // save offers the file shown
    offered.clear();
    answer.clear();
    m_editor->SaveButton->click();
    QCOMPARE(offered, QStringList{QDir::current().absoluteFilePath(QStringLiteral("other.txt"))});
}

QTEST_MAIN(TestProgramEditor)
void TestProgramEditor::openAsksBeforeDiscarding()
{
    WriteTestFile(QStringLiteral("programs/a.txt"), "hold 20 30\n");
    WriteTestFile(QStringLiteral("programs/b.txt"), "ramp 50 3\n");
    QStringList answers = {QStringLiteral("programs/a.txt"), QStringLiteral("programs/b.txt"),
                           QStringLiteral("programs/b.txt")};
    int asked = 0;
    m_editor->ChooseOpenFile = [&](QWidget *, const QString &) { return answers.value(asked++); };
    ModalBoxAnswerer answerer;

    // nothing changed since it was opened: no question
    m_editor->OpenButton->click();
    m_editor->OpenButton->click();
    QCOMPARE(tableText(), QStringLiteral("ramp 50 3"));
    QVERIFY(answerer.boxes.isEmpty());

    // changed, then Cancel: the steps stay and no file is asked for
    m_editor->AddButton->click();
    const QString edited = tableText();
    m_editor->OpenButton->click();
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Bench program - b.txt"));
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("The steps shown are not saved."));
    QCOMPARE(answerer.boxes[0].informativeText, QStringLiteral("Open another program and lose them?"));
    QStringList buttons = answerer.boxes[0].buttons;
    buttons.sort();   // their order is the platform's
    QCOMPARE(buttons, QStringList({QStringLiteral("Cancel"), QStringLiteral("Discard")}));
    QCOMPARE(tableText(), edited);
    QCOMPARE(asked, 2);

    // Discard: the file chosen replaces them
    answerer.answerWith = QMessageBox::Discard;
    m_editor->OpenButton->click();
    QCOMPARE(answerer.boxes.size(), 2);
    QCOMPARE(tableText(), QStringLiteral("ramp 50 3"));
    QVERIFY(!m_editor->isWindowModified());
}

#include "tst_programeditor.moc"
