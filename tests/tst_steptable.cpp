// The step-summaries window: cell texts as tables (rounding, times, empty figures), then the
// window fed the results of a real run, cell by cell against the steps file, and refreshed
// as a run goes on. Runs in a German locale, so numbers must keep their point.
#include "programs/ProgramSummary.h"
#include "programs/StepsFile.h"
#include "windows/StepCells.h"
#include "windows/StepTable.h"
#include "CsvReader.h"
#include "LocaleFixture.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest>

#include <memory>

// Registers TStepResult with the meta-type system so that cells_data can carry a whole step result
// as a data column.
Q_DECLARE_METATYPE(TStepResult)

namespace {

// A hold with every figure, its start 12.5 s after the program's.
TStepResult fullHold()
{
    // Every figure below is chosen so that its rounded cell text is known: cells_data lists those
    // texts column by column for this result.
    TStepResult r;
    r.Step = 2;
    // Gives the command cell "hold 40 30" and the set-point cell "40".
    r.Source = TBenchStep{TStepKind::Hold, 40, 30.0, 2.0};
    r.Start = 112500;
    // Start and End are milliseconds, and the duration cell is taken from their difference: 142540
    // - 112500 = 30040 ms, shown at one decimal as "30.0". The refresh test shows the same rule,
    // where End - Start = 1500 gives "1.5".
    r.End = 142540;
    r.Finished = true;
    r.Summarised = true;
    r.Count = 57;
    // Channels run V, A, RPM, C. Min and max are 0.9 and 1.1 times the mean, so the V figures
    // 12.346, 11.1114 and 13.5806 show as "12.35", "11.11" and "13.58", and the RPM figures
    // 6021.4, 5419.26 and 6623.54 show at whole numbers as "6021", "5419" and "6624".
    const double means[] = {12.346, 1.3949, 6021.4, 45.26};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        r.Counts[ch] = 57;
        r.Mean[ch] = means[ch];
        r.Min[ch] = means[ch] * 0.9;
        r.Max[ch] = means[ch] * 1.1;
    }
    // Power 17.2216 shows as "17.2". Rise 1.254 shows as "1.25". Settling 3.5 shows as "3.50".
    // Overshoot 4.25 shows at one decimal as "4.3". Energy 0.14352 shows as "0.144", and charge
    // 11.6249 shows as "11.6".
    r.PowerMean = 17.2216;
    r.Response.RiseSeconds = 1.254;
    r.Response.SettlingSeconds = 3.5;
    r.Response.OvershootPercent = 4.25;
    r.Ended = TProgramOutcome::Done;
    r.EnergyWh = 0.14352;
    r.ChargeMah = 11.6249;
    return r;
}

TStepResult ramp()
{
    // Only the kind and the summarised flag change, so any cell that differs from the hold is
    // decided by those two alone.
    TStepResult r = fullHold();
    r.Source.Kind = TStepKind::Ramp;
    r.Summarised = false;   // its figures are there but not its to show
    return r;
}

// The figures are reset rather than set to zero, which must leave their cells empty. Settling is
// set to 0.0 after the response is cleared, to show that a present zero is still printed.
TStepResult holdWithout()
{
    TStepResult r = fullHold();
    r.Mean[chV].reset();
    r.Min[chC].reset();
    r.PowerMean.reset();
    r.EnergyWh.reset();
    r.Response = TRpmResponse{};
    r.Response.SettlingSeconds = 0.0;
    return r;
}

// A reading with all four channels marked present, with values given in channel order.
TLineReadings line(double v, double a, double rpm, double c)
{
    TLineReadings values;
    const double all[] = {v, a, rpm, c};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        values.Present[ch] = true;
        values.Value[ch] = all[ch];
    }
    return values;
}

// The steps file gets times as plain millisecond counts, so the comparison can parse a start field
// back with toLongLong.
QString timeText(qint64 ms)
{
    return QString::number(ms);
}

} // namespace

class TestStepTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundedText_data();
    void roundedText();
    void elapsedText_data();
    void elapsedText();
    void cells_data();
    void cells();

    void window();
    void runShownAsTheStepsFileHasIt();
    void refreshKeepsSelectionAndFollowsTheRunningStep();

private:
    // Entered once for the whole test case. Every expected text uses a decimal point even though
    // this locale writes a comma.
    GermanLocale m_locale;
    // Built anew in init and dropped in cleanup, so no rows, selection or scroll position carry
    // from one test function to the next.
    std::unique_ptr<TStepTable> m_table;
};

void TestStepTable::initTestCase()
{
    // If the locale cannot be entered, the whole test case fails, because the point-versus-comma
    // checks would prove nothing.
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestStepTable::init()
{
    m_table = std::make_unique<TStepTable>();
}

void TestStepTable::cleanup()
{
    m_table.reset();
}

// ---- cells alone

void TestStepTable::roundedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("hundredths") << 12.346 << 2 << "12.35";
    QTest::newRow("whole") << 6021.7 << 0 << "6022";
    QTest::newRow("below zero") << -3.14159 << 1 << "-3.1";
    // A negative value that rounds to zero loses its sign: -0.004 at two decimals gives "0.00",
    // not "-0.00". Negative zero and -0.4 at no decimals behave the same way.
    QTest::newRow("below zero, rounds to zero") << -0.004 << 2 << "0.00";
    QTest::newRow("negative zero") << -0.0 << 1 << "0.0";
    QTest::newRow("below zero, rounds to whole zero") << -0.4 << 0 << "0";
    QTest::newRow("large") << 12345.678 << 1 << "12345.7";
}

void TestStepTable::roundedText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(RoundedText(value, decimals), text);
}

void TestStepTable::elapsedText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "0:00.0";
    QTest::newRow("tenths") << qint64(7540) << "0:07.5";
    // 59999 ms is 59.999 s. Tenths are truncated, so it shows as "59.9" and does not round up to
    // "1:00.0".
    QTest::newRow("tenths are cut, not rounded") << qint64(59999) << "0:59.9";
    QTest::newRow("minutes") << qint64(720000) << "12:00.0";
    // 3723400 ms is 1 h 2 min 3.4 s. The hours field appears only from the first hour on, and it
    // does not wrap at a day: 86400000 ms gives "24:00:00.0".
    QTest::newRow("hours") << qint64(3723400) << "1:02:03.4";
    QTest::newRow("a day") << qint64(86400000) << "24:00:00.0";
}

void TestStepTable::elapsedText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(ElapsedText(ms), text);
}

void TestStepTable::cells_data()
{
    QTest::addColumn<TStepResult>("step");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    // The expected text of every column for fullHold, in column order, with one data row generated
    // per column.
    const QStringList hold = {"2", "hold 40 30", "40", "0:12.5", "30.0", "57",
                              "12.35", "11.11", "13.58",    // V
                              "1.39", "1.26", "1.53",       // A
                              "6021", "5419", "6624",       // RPM
                              "45.3", "40.7", "49.8",       // C
                              "17.2", "1.25", "3.50", "4.3", "done", "0.144", "11.6",
                              "", "", "", "", "", "", ""};   // hold-rpm and sine figures
    // If a column is added without an expected text here, the count no longer matches and this
    // check fails.
    QCOMPARE(hold.size(), qsizetype(kStepColumnCount));
    for (int c = 0; c < kStepColumnCount; ++c) {
        // Titles can hold a line break (for example "RPM\nmin"), which is replaced by a space to
        // give a readable row name.
        const QString name = QStringLiteral("hold: ") + StepColumnTitle(c).replace(u'\n', u' ');
        QTest::newRow(qPrintable(name)) << fullHold() << c << hold[c];
    }
    // a ramp has its step, command, start and duration, and no summary
    QTest::newRow("ramp: command") << ramp() << int(scCommand) << "ramp 40 30";
    QTest::newRow("ramp: duration") << ramp() << int(scDuration) << "30.0";
    QTest::newRow("ramp: count") << ramp() << int(scCount) << "";
    QTest::newRow("ramp: RPM max") << ramp() << ChannelColumn(chR, cfMax) << "";
    QTest::newRow("ramp: P mean") << ramp() << int(scPower) << "";
    QTest::newRow("ramp: overshoot") << ramp() << int(scOvershoot) << "";
    // but energy and charge: a ramp draws them as a hold does
    QTest::newRow("ramp: Wh") << ramp() << int(scEnergy) << "0.144";
    QTest::newRow("ramp: mAh") << ramp() << int(scCharge) << "11.6";
    // a hold without some figures: those cells are empty, a figure of 0 is shown
    QTest::newRow("missing V mean") << holdWithout() << ChannelColumn(chV, cfMean) << "";
    QTest::newRow("V min still there") << holdWithout() << ChannelColumn(chV, cfMin) << "11.11";
    QTest::newRow("missing C min") << holdWithout() << ChannelColumn(chC, cfMin) << "";
    QTest::newRow("missing power") << holdWithout() << int(scPower) << "";
    QTest::newRow("missing Wh") << holdWithout() << int(scEnergy) << "";
    QTest::newRow("mAh still there") << holdWithout() << int(scCharge) << "11.6";
    QTest::newRow("missing rise") << holdWithout() << int(scRise) << "";
    QTest::newRow("settling of 0") << holdWithout() << int(scSettling) << "0.00";
    // hold-rpm: no set-point of its own; what the speed cost and how near it held
    TStepResult rpm = fullHold();
    // For a hold-rpm step, the command is built from the Rpm field and the duration ("hold-rpm
    // 1215 30"), and the set-point column stays empty.
    rpm.Source = TBenchStep(TStepKind::HoldRpm, 1, 30, 5);
    rpm.Source.Rpm = 1215;
    rpm.SetPointMean = 40.504;
    rpm.SetPointSpread = 0.5;
    rpm.RpmErrorMean = -0.04;
    rpm.RpmErrorP99 = 12.25;
    QTest::newRow("hold-rpm: set-point") << rpm << int(scSetPoint) << "";
    QTest::newRow("hold-rpm: command") << rpm << int(scCommand) << "hold-rpm 1215 30";
    QTest::newRow("hold-rpm: set-point mean") << rpm << int(scSetPointMean) << "40.50";
    QTest::newRow("hold-rpm: set-point sd") << rpm << int(scSetPointSpread) << "0.50";
    // -0.04 at one decimal rounds to zero and is shown as "0.0" without a sign.
    QTest::newRow("hold-rpm: rpm error mean, never -0") << rpm << int(scRpmErrorMean) << "0.0";
    // 12.25 at one decimal gives "12.3".
    QTest::newRow("hold-rpm: rpm error 99 %") << rpm << int(scRpmErrorP99) << "12.3";
    TStepResult sine = fullHold();
    sine.Source = TBenchStep(TStepKind::Sine, 50, 60, 5);
    // A single frequency point. Its first three values fill the Hz cell at three decimals
    // ("0.250"), the ratio cell at two ("9.12") and the lag cell at one ("72.3").
    sine.Frequency = {TFrequencyPoint{0.25, 9.1234, 72.34, 5, 60}};
    QTest::newRow("sine: Hz") << sine << int(scResponseHz) << "0.250";
    QTest::newRow("sine: ratio") << sine << int(scAmplitudeRatio) << "9.12";
    QTest::newRow("sine: lag") << sine << int(scPhaseLag) << "72.3";
    TStepResult chirp = sine;
    chirp.Source.Kind = TStepKind::Chirp;
    // The same frequency point under a chirp leaves the ratio cell empty.
    QTest::newRow("chirp: bands only in the file") << chirp << int(scAmplitudeRatio) << "";
    TStepResult timedOut = fullHold();
    // The timed-out flag wins over the Done outcome in the ended cell.
    timedOut.TimedOut = true;
    QTest::newRow("until not met: timeout") << timedOut << int(scEnded) << "timeout";
}

void TestStepTable::cells()
{
    QFETCH(TStepResult, step);
    QFETCH(int, column);
    QFETCH(QString, text);
    // The 100000 is subtracted from Start: 112500 gives 12500 ms, shown as "0:12.5".
    QCOMPARE(StepCellText(step, column, 100000), text);
}

// ---- the window

void TestStepTable::window()
{
    QCOMPARE(m_table->windowTitle(), QStringLiteral("Step summaries"));
    QVERIFY(m_table->isWindow());
    QWidget parent;
    // Given a parent, the table must still be a top-level window.
    TStepTable owned(&parent);
    QVERIFY(owned.isWindow());   // its own window also under the main window
    QVERIFY(!m_table->Table->accessibleName().isEmpty());
    QCOMPARE(m_table->Table->model()->columnCount(), int(kStepColumnCount));
    QCOMPARE(m_table->RowCount(), 0);
    for (int c = 0; c < kStepColumnCount; ++c) {
        QVERIFY(!StepColumnTitle(c).isEmpty());
        QVERIFY(!StepColumnTip(c).isEmpty());
    }
    // Channel column titles join the channel name and the figure with a line break.
    QCOMPARE(StepColumnTitle(ChannelColumn(chR, cfMin)), QStringLiteral("RPM\nmin"));
}

// The table shows what the steps file holds, rounded: every cell against the file's row.
void TestStepTable::runShownAsTheStepsFileHasIt()
{
    const TProgramParse parse = ParseProgram(QStringLiteral("settle 0.5\nhold 20 3\nramp 40 2\nhold 40 4\n"),
                                             QStringLiteral("test"));
    QVERIFY(parse.Ok);
    // A reading at -500 ms comes before the first step starts, and StartStep is called once for
    // each of the three steps.
    TProgramSummary summary(parse.Program, 10);   // set-point 10 sent before: the first hold changes it
    summary.AddLine(-500, line(12.0, 0.5, 1000, 20.0));
    const int starts[] = {0, 3000, 5000};
    for (int step = 1; step <= 3; ++step) {
        summary.StartStep(step, starts[step - 1]);
        for (int i = 0; i < 20; ++i) {
            // Twenty readings, 100 ms apart, from 50 ms after each step start. Every channel
            // drifts with i, so min, mean and max differ and each rounding is exercised.
            const qint64 t = starts[step - 1] + 100 * i + 50;
            summary.AddLine(t, line(12.0 - 0.01 * i, 0.5 + 0.05 * step + 0.003 * i, 1000 + 500 * step + 7 * i,
                                    20.0 + 0.17 * i));
        }
    }

    // while the last step runs, it is marked
    m_table->SetResults(summary.Results(), 3);
    QCOMPARE(m_table->RowCount(), 3);
    QCOMPARE(m_table->CellText(2, scStep), QStringLiteral("\u25B6 3"));
    QCOMPARE(m_table->CellText(1, scStep), QStringLiteral("2"));
    const QModelIndex running = m_table->Table->model()->index(2, scPower);
    QVERIFY(running.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(running.data(Qt::BackgroundRole).isValid());
    QVERIFY(!m_table->Table->model()->index(1, scPower).data(Qt::BackgroundRole).isValid());
    QCOMPARE(m_table->Table->model()->index(2, scStep).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("3, running"));

    summary.Finish(9000, TProgramOutcome::Done);
    const QVector<TStepResult> results = summary.Results();
    // Passing 0 names no running step, so the mark and the bold font go once the run is finished.
    m_table->SetResults(results, 0);
    QCOMPARE(m_table->CellText(2, scStep), QStringLiteral("3"));
    QVERIFY(!m_table->Table->model()->index(2, scPower).data(Qt::FontRole).value<QFont>().bold());

    bool wellFormed = false;
    // The steps file is built from the same results and read back. It must parse cleanly and hold
    // one header line plus one line per step, in the table's column order.
    const QList<CsvRow> csv = ReadCsv(StepsCsv(results, timeText), &wellFormed);
    QVERIFY(wellFormed);
    QCOMPARE(csv.size(), 1 + results.size());
    for (int row = 0; row < results.size(); ++row) {
        const CsvRow &fields = csv[row + 1];
        QCOMPARE(fields.size(), qsizetype(kStepColumnCount));
        for (int c = 0; c < kStepColumnCount; ++c) {
            const QString cell = m_table->CellText(row, c);
            const QString field = QString::fromUtf8(fields[c]);
            const int decimals = StepColumnDecimals(c);
            const QString where = QStringLiteral("row %1, %2: \"%3\" against \"%4\"")
                                      .arg(row)
                                      .arg(StepColumnTitle(c).replace(u'\n', u' '), cell, field);
            // The file holds start times as raw milliseconds and the table holds them as elapsed
            // text, so the field is formatted before comparing. Empty fields and columns without
            // decimals (text) must match exactly. Numbers are parsed with the C locale, because
            // the German locale would misread the point, and are then rounded to the column's
            // decimals.
            if (c == scStart)
                QCOMPARE(cell, ElapsedText(field.toLongLong()));
            else if (field.isEmpty() || decimals < 0)
                QVERIFY2(cell == field, qPrintable(where));
            else
                QVERIFY2(cell == RoundedText(QLocale::c().toDouble(field), decimals), qPrintable(where));
        }
    }
    // the run gave figures of every kind, so the comparison above saw each column filled
    QCOMPARE(m_table->CellText(0, scRise).isEmpty(), false);
    QCOMPARE(m_table->CellText(1, ChannelColumn(chV, cfMean)), QString());   // the ramp
    QCOMPARE(m_table->CellText(1, scEnergy).isEmpty(), false);                 // draws energy all the same
    // Step 3 started at 5000 ms, shown as "0:05.0".
    QCOMPARE(m_table->CellText(2, scStart), QStringLiteral("0:05.0"));

    m_table->Clear();
    QCOMPARE(m_table->RowCount(), 0);
}

// Refreshing keeps the rows the user looks at selected; when another step starts to run, it
// is brought into sight. A new, shorter run drops the rows beyond it.
void TestStepTable::refreshKeepsSelectionAndFollowsTheRunningStep()
{
    // Three hundred rows make the table taller than its viewport, so whether the view follows the
    // running step can be seen.
    constexpr int kSteps = 300;
    QVector<TStepResult> results;
    for (int i = 0; i < kSteps; ++i) {
        TStepResult r = fullHold();
        r.Step = i + 1;
        r.Start = 1000 * i;
        r.End = r.Start + 1000;
        results.append(r);
    }
    m_table->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_table.get()));
    QTableView *view = m_table->Table;
    // First a run of ten rows with step 10 running, and row 4 selected by the user.
    m_table->SetResults(results.mid(0, 10), 10);
    view->selectRow(4);

    // Step 10 gets longer, so the refresh must also update row 9's duration to "1.5".
    results[9].End += 500;
    // The running step jumps from 10 to 300. The selection stays on row 4 alone, row 9 loses its
    // mark, and the view scrolls so that the last row is visible.
    m_table->SetResults(results, kSteps);
    QCOMPARE(m_table->RowCount(), kSteps);
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList{view->model()->index(4, 0)});
    QCOMPARE(m_table->CellText(9, scDuration), QStringLiteral("1.5"));
    QCOMPARE(m_table->CellText(9, scStep), QStringLiteral("10"));
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(kSteps - 1, 0))));

    // the user scrolls back up; the same step running does not pull the view down again
    view->scrollToTop();
    // Step 300 is still the running step, so this refresh must leave the view scrolled to the top.
    m_table->SetResults(results, kSteps);
    QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->model()->index(0, 0))));

    // Results of a shorter run replace the old ones: rows 3 to 300 are dropped, and step 2 is
    // marked as running.
    m_table->SetResults(results.mid(0, 2), 2);
    QCOMPARE(m_table->RowCount(), 2);
    QCOMPARE(m_table->CellText(1, scStep), QStringLiteral("\u25B6 2"));
}

QTEST_MAIN(TestStepTable)
#include "tst_steptable.moc"
