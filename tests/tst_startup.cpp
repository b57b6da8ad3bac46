// Start-up behind the splash with its delays, against a real pseudo-terminal as the device,
// the close of the port at the end, and the guard around program entry.
#include "acquisition/RxLine.h"
#include "acquisition/Stats.h"
#include "windows/FormSplash.h"
#include "app/Program.h"
#include "config/ConfigData.h"
#include "serial/ComPort.h"
#include "chart/iPlot.h"
#include "widgets/StatusBar.h"
#include "widgets/VrMeter.h"
#include "windows/FormMain.h"
#include "Fixtures.h"
#include "ModalBox.h"
#include "PtyFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

// Each test gets a new WorkingFolder and new main and splash windows from init, and loses them in
// cleanup. The relative names Cfg and COM1 that the tests create or check are resolved in the
// current directory, so no test may depend on a file another test left behind.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void splashWindow();
    void sleepProcessWaitsAtLeastItsTime();
    void startsWithDeviceSending();
    void firstStartWithoutCfg();
    void cfgThatIsAFifoDoesNotHoldStartUp();
    void closeClosesPortAndLeavesCfg();
    void closeWithPortNeverOpened();
    void entryGuard_data();
    void entryGuard();

private:
    void writeCfg();

    // Owns the per-test folder. cleanup releases it last, after both windows are gone.
    std::unique_ptr<WorkingFolder> m_folder;
    // The global FormMain and FormSplash alias these two without owning them. cleanup clears the
    // globals before the windows are destroyed.
    std::unique_ptr<TFormMain> m_form;
    std::unique_ptr<TFormSplash> m_splash;
};

void TestStartup::init()
{
    // QVERIFY in init fails the test before any window is built if the folder could not be set up.
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
    m_form = std::make_unique<TFormMain>();
    FormMain = m_form.get();
    m_splash = std::make_unique<TFormSplash>();
    FormSplash = m_splash.get();
    // The splash is linked to the main form here, so every test that calls ShowFirst sees this
    // splash shown and hidden.
    m_form->SetSplash(m_splash.get());
}

void TestStartup::cleanup()
{
    // The globals are cleared before the resets, so no global points at a destroyed window even
    // for a moment.
    FormSplash = nullptr;
    FormMain = nullptr;
    m_splash.reset();
    m_form.reset();
    m_folder.reset();
}

// A record for a device linked as COM1: 8 data bits, multi-field lines, V on 0..100.
void TestStartup::writeCfg()
{
    TConfigData record;
    record.SetPort("1");
    record.SetLine(0, 0, 1, 0);
    record.SetPolling(0);
    record.SetV(0, 100, 1.0, 0);
    // Saved under the relative name Cfg, the name that ShowFirst and ConfigProgram load in these
    // tests.
    record.Save("Cfg");
}

void TestStartup::splashWindow()
{
    QCOMPARE(m_splash->windowTitle(), QStringLiteral("Attendere - caricamento programma"));
    QCOMPARE(m_splash->size(), QSize(280, 140));
    // Equal minimum and maximum sizes mean the user cannot resize the splash.
    QCOMPARE(m_splash->minimumSize(), m_splash->maximumSize());
    const Qt::WindowFlags flags = m_splash->windowFlags();
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                       | Qt::WindowMaximizeButtonHint)));
    const QStringList lines = m_splash->TransparentMemo1->text().split('\n');
    // Only the first three lines are fixed; whatever follows them is not checked.
    QCOMPARE(lines.mid(0, 3), (QStringList{"Programma di rilevazione", "parametri Rotavolt", ""}));
    QVERIFY(m_splash->TransparentMemo1->font().bold());
    QCOMPARE(m_splash->TransparentMemo1->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void TestStartup::sleepProcessWaitsAtLeastItsTime()
{
    bool handled = false;
    // The 50 ms single-shot fires only if SleepProcess keeps running the event loop, so handled
    // proves the wait does not block the thread.
    QTimer::singleShot(50, [&] { handled = true; });
    QElapsedTimer clock;
    clock.start();
    m_form->SleepProcess(300);
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(handled);   // events went on being handled during the delay
    QVERIFY(SleepDone);
    // The sleep timer is stopped once the wait is over, so a later SleepProcess starts from an
    // idle timer.
    QVERIFY(!m_form->TimerSleep->isActive());
}

void TestStartup::startsWithDeviceSending()
{
    Pty device;
    // The record in writeCfg names port "1", so opening COM1 reaches the pseudo-terminal through
    // this link.
    QVERIFY(QFile::link(device.slavePath(), "COM1"));
    writeCfg();

    struct Seen { bool splash, main, sampling; };
    QList<Seen> during;
    auto look = [&] { during.append({m_splash->isVisible(), m_form->isVisible(), m_form->TimerPolling->isActive()}); };
    // The snapshots at 100, 1500 and 2500 ms run inside ShowFirst, which lasts at least 3000 ms
    // while handling events.
    QTimer::singleShot(100, look);
    // the device is sending while the start-up waits after opening the port
    QTimer::singleShot(1500, [&] { device.write("V00042\r\n"); look(); });
    QTimer::singleShot(2500, look);

    QElapsedTimer clock;
    clock.start();
    m_form->ShowFirst();
    QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));

    // Three entries prove that every timer fired before ShowFirst returned.
    QCOMPARE(during.size(), 3);
    for (const Seen &s : during) {
        QVERIFY(s.splash);
        QVERIFY(!s.main);
        QVERIFY(!s.sampling);
    }
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM1 Ok"));
    // The single line written at 1500 ms was decoded exactly once: count 1, value 42, and meter
    // position 42.
    QCOMPARE(Stats.Count[chV], 1);
    QCOMPARE(Stats.Current[chV], 42.0);
    QCOMPARE(m_form->VMV->Position(), 42);
    // only the decoder's own point: the sample timer had not started yet
    QCOMPARE(m_form->P1->GetChannel(0)->Count(), 1);
    QVERIFY(!m_splash->isVisible());
    QVERIFY(m_form->isVisible());
    QVERIFY(m_form->TimerPolling->isActive());
    // The one-second sampling timer starts only after the splash is hidden.
    QCOMPARE(m_form->TimerPolling->interval(), 1000);
}

void TestStartup::firstStartWithoutCfg()
{
    ModalBoxAnswerer answerer;
    bool splashWithBox = false;
    bool mainWithBox = true;
    QElapsedTimer sinceBox;
    answerer.whileShown = [&] {
        splashWithBox = m_splash->isVisible();
        mainWithBox = m_form->isVisible();
        sinceBox.start();
    };
    m_form->ShowFirst();

    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].text, QStringLiteral("Cannot open COM port - Check configuration"));
    QVERIFY(splashWithBox);
    QVERIFY(!mainWithBox);
    QVERIFY(sinceBox.elapsed() >= 2500);   // the splash stays for the second delay
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM not opened"));
    // it says there is no configuration yet, not that a device is missing
    const QString noConfig = QStringLiteral("no Cfg in %1: the configuration is all zero; open Config").arg(QDir::currentPath());
    QCOMPARE(answerer.boxes[0].informativeText, noConfig);
    QCOMPARE(m_form->SB1->PanelToolTip(0), noConfig);
    // The first 128 bytes of the in-memory configuration image are compared with zeros.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ConfigData.Image()), 128), QByteArray(128, '\0'));
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_splash->isVisible());
    // A start without Cfg does not create one.
    QVERIFY(!QFile::exists("Cfg"));
}

// A FIFO never ends and, without a writer, never opens for reading: taken as no Cfg at all.
void TestStartup::cfgThatIsAFifoDoesNotHoldStartUp()
{
    // mkfifo returns 0 on success. If ShowFirst returns at all, reading the FIFO did not block.
    QCOMPARE(::mkfifo("Cfg", 0600), 0);
    ModalBoxAnswerer answerer;   // the all-zero record names port "COM", which does not open
    m_form->ShowFirst();
    QVERIFY(m_form->isVisible());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(ConfigData.Image()), 128), QByteArray(128, '\0'));
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(m_form->SB1->PanelText(0), QStringLiteral("COM not opened"));
}

void TestStartup::closeClosesPortAndLeavesCfg()
{
    Pty device;
    QVERIFY(QFile::link(device.slavePath(), "COM1"));
    writeCfg();
    QFile cfg("Cfg");
    QVERIFY(cfg.open(QIODevice::ReadOnly));
    const QByteArray before = cfg.readAll();
    // The bytes and modification time are taken before the in-memory change, so any save during
    // close would show up in either of them.
    const QDateTime modified = QFileInfo(cfg).lastModified();
    cfg.close();
    ConfigData.Load("Cfg");
    ConfigData.SetPolling(3);   // changed in memory only: closing must not save it
    // ConfigProgram opens the port named by the loaded record, which is COM1, linked to the
    // pseudo-terminal.
    m_form->ConfigProgram();
    QVERIFY(m_form->CP1->Connected());
    m_form->show();
    // close returning true means the close was accepted.
    QVERIFY(m_form->close());
    QVERIFY(!m_form->CP1->Connected());
    QVERIFY(cfg.open(QIODevice::ReadOnly));
    QCOMPARE(cfg.readAll(), before);
    QCOMPARE(QFileInfo(cfg).lastModified(), modified);
}

void TestStartup::closeWithPortNeverOpened()
{
    // ConfigProgram is never called, so CP1 never opened. Closing must still succeed without
    // writing a Cfg.
    m_form->show();
    QVERIFY(m_form->close());
    QVERIFY(!m_form->CP1->Connected());
    QVERIFY(!QFile::exists("Cfg"));
}

void TestStartup::entryGuard_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Kind 0 throws Exception, kind 1 a standard exception, and kind 2 an int. The text column is
    // the box text expected, which is empty when the thrown object carries no message.
    QTest::newRow("error object") << 0 << "the message";
    QTest::newRow("standard error") << 1 << "out of range";
    QTest::newRow("not an error object") << 2 << "";
}

void TestStartup::entryGuard()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    ModalBoxAnswerer answerer;
    const int result = RunGuarded([kind] {
        if (kind == 0)
            throw Exception("the message");
        if (kind == 1)
            throw std::out_of_range("out of range");
        throw 42;
    });
    // RunGuarded catches all three kinds, returns 0 and shows exactly one critical box with a
    // single OK button.
    QCOMPARE(result, 0);
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].title, QStringLiteral("Rotavolt recorder"));
    QCOMPARE(answerer.boxes[0].text, text);
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.boxes[0].buttons, QStringList{"OK"});
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
