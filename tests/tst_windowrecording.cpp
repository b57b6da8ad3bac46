// Recording from the window, in real files: a row per decoded line in both framings and per
// event, whatever the enable boxes say; clear buttons leave the file alone; a recording that
// fails is told without holding the window; the chart's points saved as CSV.
#include "acquisition/Stats.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "widgets/FreeButton.h"
#include "chart/iPlot.h"
#include "widgets/iSlider.h"
#include "widgets/PCheck.h"
#include "chart/PlotToolBar.h"
#include "widgets/StatusBar.h"
#include "recording/RecordingFile.h"
#include "windows/FormMain.h"
#include "CsvReader.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"
#include "Receive.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QtTest>

#include <memory>

namespace {

QList<CsvRow> rowsOf(const QString &path, bool *whole = nullptr)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? ReadCsv(f.readAll(), whole) : QList<CsvRow>();
}

QList<QByteArray> column(const QList<CsvRow> &rows, int index)
{
    QList<QByteArray> cells;
    for (const CsvRow &row : rows.mid(1))
        cells << (index < row.size() ? row[index] : QByteArray("?"));
    return cells;
}

} // namespace

class TestWindowRecording : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linesAndEvents();
    void deviceGoingAndComing();
    void clearButtonsLeaveTheFile();
    void failureIsToldWithoutHoldingTheWindow();
    void recordsIntoANamedFile();
    void saveDataRoundTrips();
    void recordingShowsInTheStatusBar();

private:
    std::unique_ptr<WorkingFolder> m_folder;
    std::unique_ptr<TFormMain> m_form;
};

void TestWindowRecording::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    for (int i = 0; i < TConfigData::kChannelGroups; ++i)
        ConfigData.SetChannel(i, TChannelConfig{0, 100, 1, 1.0});
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
}

void TestWindowRecording::cleanup()
{
    FormMain = nullptr;
    m_form.reset();
    m_folder.reset();
}

void TestWindowRecording::linesAndEvents()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), QStringLiteral("COMb")));
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    m_form->show();
    m_form->S1->setFocus();
    QTest::keyClick(m_form->S1, Qt::Key_Right);   // a set-point before the recording
    QCOMPARE(device.read(), QByteArray("\x01"));

    QVERIFY(m_form->StartRecording());
    const QString path = m_form->Recording()->Path();
    QVERIFY(path.startsWith(QDir::current().absoluteFilePath(QStringLiteral("recordings/rotavolt-"))));
    m_form->PChA->SetChecked(false);   // the boxes govern the chart, not the record
    Receive(*m_form, "V00012A00034");
    QTest::keyClick(m_form->S1, Qt::Key_Right);
    QCOMPARE(device.read(), QByteArray("\x02"));
    ConfigData.SetSinglePackets(1);
    Receive(*m_form, "R01500");
    Receive(*m_form, "P,\"x\"");
    Receive(*m_form, "v lower case");
    ConfigData.SetSimulation(1);
    m_form->ConfigProgram();
    m_form->StopRecording("stopped by the user");
    QVERIFY(!m_form->IsRecording());

    bool whole = false;
    const QList<CsvRow> rows = rowsOf(path, &whole);
    QVERIFY(whole);
    QCOMPARE(column(rows, 7), (QList<QByteArray>{"start", "", "setpoint", "", "", "", "config", "simulation-on", "stop"}));
    QCOMPARE(column(rows, 8).mid(1, 1) + column(rows, 8).mid(3, 3),
             (QList<QByteArray>{"V00012A00034", "R01500", "P,\"x\"", "v lower case"}));
    QCOMPARE(column(rows, 6), (QList<QByteArray>{"1", "1", "2", "2", "2", "2", "2", "2", "2"}));
    QCOMPARE(rows[2].mid(2, 4), (CsvRow{"12", "34", "", ""}));
    QCOMPARE(rows[4].mid(2, 4), (CsvRow{"", "", "1500", ""}));
    QVERIFY(rows[1][8].startsWith("COMb 19200 8N1 multi-field; V x1 1 dec"));
    QVERIFY(rows[7][8].startsWith("COMb 19200 8N1 single-packet"));
    QCOMPARE(rows[9][8], QByteArray("stopped by the user"));
}

void TestWindowRecording::deviceGoingAndComing()
{
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slavePath(), QStringLiteral("COMb")));
    ConfigData.SetPort("b");
    ConfigData.SetLine(0, 0, 1, 0);
    m_form->ConfigProgram();
    QVERIFY(m_form->StartRecording());
    first.reset();
    QTRY_VERIFY(!m_form->CP1->Connected());
    Pty second;
    QFile::remove(QStringLiteral("COMb"));
    QVERIFY(QFile::link(second.slavePath(), QStringLiteral("COMb")));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->CP1->Connected(), 2500);
    m_form->StopRecording("stopped by the user");
    const QList<CsvRow> rows = rowsOf(m_form->Recording()->Path());
    QCOMPARE(column(rows, 7), (QList<QByteArray>{"start", "device-lost", "device-back", "stop"}));
    QVERIFY(rows[2][8].endsWith(" went away"));
}

void TestWindowRecording::clearButtonsLeaveTheFile()
{
    QVERIFY(m_form->StartRecording());
    Receive(*m_form, "V00001");
    m_form->FBClearDClick();
    m_form->FBClearGClick();
    Receive(*m_form, "V00002");
    QVERIFY(m_form->IsRecording());
    m_form->StopRecording("stopped by the user");
    QCOMPARE(column(rowsOf(m_form->Recording()->Path()), 8).mid(1, 2), (QList<QByteArray>{"V00001", "V00002"}));
}

// A file-size limit (which holds for root too): the recording stops, the user is told in a box
// that does not hold the window, the window goes on decoding, and the file keeps whole rows.
void TestWindowRecording::failureIsToldWithoutHoldingTheWindow()
{
    QVERIFY(m_form->StartRecording());
    QMessageBox *notice = nullptr;
    {
        FileSizeLimit limit(2048);
        QVERIFY(limit.isSet());
        for (int i = 0; i < 200; ++i)
            Receive(*m_form, "V00001A00002R00003C00004");
        QTRY_VERIFY_WITH_TIMEOUT((notice = m_form->findChild<QMessageBox *>(QStringLiteral("RecordingNotice")))
                                     && notice->isVisible(), 5000);
    }
    QVERIFY(!m_form->IsRecording());
    QVERIFY(!notice->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(notice->windowTitle(), QStringLiteral("Recording stopped"));
    QVERIFY2(notice->informativeText().contains(QLatin1String("file too large")), qPrintable(notice->informativeText()));
    const int before = Stats.Count[chV];
    Receive(*m_form, "V00005");
    QCOMPARE(Stats.Count[chV], before + 1);

    bool whole = false;
    const QList<CsvRow> rows = rowsOf(m_form->Recording()->Path(), &whole);
    QVERIFY(whole);
    QVERIFY(rows.size() > 10);
    notice->close();
}

void TestWindowRecording::recordsIntoANamedFile()
{
    QVERIFY(m_form->StartRecording(QStringLiteral("mine/run.csv")));
    QCOMPARE(m_form->Recording()->Path(), QDir::current().absoluteFilePath(QStringLiteral("mine/run.csv")));
    m_form->StopRecording("stopped by the user");
    // the same name again: refused, the file kept, the user told
    QVERIFY(!m_form->StartRecording(QStringLiteral("mine/run.csv")));
    auto *notice = m_form->findChild<QMessageBox *>(QStringLiteral("RecordingNotice"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY(notice->informativeText().contains(QLatin1String("already exists")));
    QCOMPARE(column(rowsOf(QStringLiteral("mine/run.csv")), 7), (QList<QByteArray>{"start", "stop"}));
    notice->close();
}

// The chart's points come back from the saved CSV: one row per distinct time, a cell per
// channel that has a point then.
void TestWindowRecording::saveDataRoundTrips()
{
    const double t0 = 46367.25;   // 2026-12-11 06:00 local
    const double second = 1.0 / 86400;
    m_form->P1->GetChannel(chV)->AddXY(t0, 1.5);
    m_form->P1->GetChannel(chA)->AddXY(t0, -2);
    m_form->P1->GetChannel(chR)->AddXY(t0 + second, 1800);
    m_form->P1->GetChannel(chC)->AddXY(t0 + 2 * second, 0.1);
    QString error;
    QVERIFY2(m_form->SaveChartData(QStringLiteral("chart.csv"), &error), qPrintable(error));
    bool whole = false;
    const QList<CsvRow> rows = rowsOf(QStringLiteral("chart.csv"), &whole);
    QVERIFY(whole);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].join(','), QByteArray("time,V,A,RPM,C"));
    QVERIFY(rows[1][0].startsWith("2026-12-11T06:00:00.000"));
    QCOMPARE(rows[1].mid(1), (CsvRow{"1.5", "-2", "", ""}));
    QVERIFY(rows[2][0].startsWith("2026-12-11T06:00:01.000"));
    QCOMPARE(rows[2].mid(1), (CsvRow{"", "", "1800", ""}));
    QCOMPARE(rows[3].mid(1), (CsvRow{"", "", "", "0.1"}));
    QVERIFY(!m_form->SaveChartData(QStringLiteral("no/such/folder/chart.csv"), &error));
    QVERIFY(error.startsWith(QLatin1String("no/such/folder/chart.csv: ")));
}

// While recording the status bar says REC, for how long, and into which file; stopped by the user,
// a notice that does not hold the window names the file and its rows.
void TestWindowRecording::recordingShowsInTheStatusBar()
{
    m_form->show();
    QCOMPARE(m_form->SB1->Indicator(), QString());
    QAction *record = m_form->P1->ToolBar()->Action(PlotToolBar::Tool::Record);
    record->trigger();
    QVERIFY(m_form->IsRecording());
    const QString name = QFileInfo(m_form->Recording()->Path()).fileName();
    QCOMPARE(m_form->SB1->Indicator(), QStringLiteral("\u25CF REC 0:00:00  ") + name);
    QVERIFY(!m_form->SB1->IndicatorRect(m_form->SB1->width()).isEmpty());
    // the last panel gives the indicator its room
    QVERIFY(m_form->SB1->PanelRect(6, m_form->SB1->width()).right()
            < m_form->SB1->IndicatorRect(m_form->SB1->width()).left());
    // the time runs on (a loaded machine may skip a second or more: only that it moves is checked)
    static const QRegularExpression running(QStringLiteral("^\u25CF REC 0:0[0-9]:[0-9][0-9]  "));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->SB1->Indicator() != QStringLiteral("\u25CF REC 0:00:00  ") + name, 10000);
    QVERIFY2(running.match(m_form->SB1->Indicator()).hasMatch() && m_form->SB1->Indicator().endsWith(name),
             qPrintable(m_form->SB1->Indicator()));

    record->trigger();
    QVERIFY(!m_form->IsRecording());
    QCOMPARE(m_form->SB1->Indicator(), QString());
    auto *notice = m_form->findChild<QMessageBox *>(QStringLiteral("Notice"));
    QVERIFY(notice && notice->isVisible() && !notice->isModal());
    QVERIFY2(notice->text().contains(m_form->Recording()->Path()), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(QStringLiteral("%1 rows").arg(m_form->Recording()->RowCount())));
}

QTEST_MAIN(TestWindowRecording)
#include "tst_windowrecording.moc"
