// The window's publishing: the Sharing dialog writing publish.ini (comments kept, faults refused
// before anything is written), the sharing panel's texts as a table, and the window publishing
// its session to a real broker, its tool tip following the link when the broker goes.
#include "mqtt/PublishSettings.h"
#include "sharing/SessionPublisher.h"
#include "widgets/StatusBar.h"
#include "windows/FormMain.h"
#include "windows/SharingDialog.h"
#include "windows/SharingTexts.h"
#include "Fixtures.h"
#include "MosquittoFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// Registers TSharingState with Qt's meta-type system so it can be a column of the panel-text
// table.
Q_DECLARE_METATYPE(TSharingState)

class TestSharing : public QObject
{
    Q_OBJECT

private slots:
    // One broker serves every test in this class; only the publishing test connects to it, and it
    // stops and restarts it.
    void initTestCase();
    void init();
    void cleanup();
    void panelTexts_data();
    void panelTexts();
    void dialogWrites_data();
    void dialogWrites();
    void windowPublishes();

private:
    // Declared before the broker, so members are destroyed in reverse: the broker goes before the
    // directory it was started in.
    QTemporaryDir m_brokerDir;
    MosquittoBroker m_broker;
    // Recreated in init for every test, so each row starts in a fresh working folder.
    std::unique_ptr<WorkingFolder> m_folder;
};

void TestSharing::initTestCase()
{
    QVERIFY2(m_broker.start(MosquittoBroker::Plain, m_brokerDir.path()), qPrintable(m_broker.why()));
}

void TestSharing::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    ResetRecords();
}

void TestSharing::cleanup()
{
    m_folder.reset();
}

// Each row gives a sharing state and the panel text and tool tip it must produce. Nothing
// published leaves both empty; a faulty file shows "MQTT off" with the error and where to change
// it; a broken link shows an en dash after MQTT.
void TestSharing::panelTexts_data()
{
    QTest::addColumn<TSharingState>("state");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("tip");
    TSharingState off;
    QTest::newRow("nothing published") << off << QString() << QString();
    TSharingState faulty;
    faulty.Error = QStringLiteral("publish.ini: no url (url=mqtt://broker/bench-1)");
    QTest::newRow("publish.ini faulty") << faulty << "MQTT off"
                                        << "not publishing: publish.ini: no url (url=mqtt://broker/bench-1) (File > Sharing...)";
    TSharingState connected;
    connected.Publishing = true;
    connected.Where = QStringLiteral("mqtt://broker.lab/bench-3");
    connected.Link.State = TLinkState::Connected;
    connected.LinesDropped = 1;
    QTest::newRow("connected") << connected << "MQTT" << "publishing to mqtt://broker.lab/bench-3: connected; 1 reading dropped";
    // Built from the connected row. Its tip drops the link text's leading "not connected: ", puts
    // the rest in brackets after the time since, and uses plurals (1 reading, 1200 readings).
    TSharingState cut = connected;
    cut.Link.State = TLinkState::NotConnected;
    cut.Link.Text = QStringLiteral("not connected: broker.lab:1883 unreachable (Connection refused); next try in 4 s");
    cut.NotConnectedSince = QTime(15, 19, 42);
    cut.LinesDropped = 1200;
    cut.EventsWaiting = 3;
    QTest::newRow("not connected")
        << cut << "MQTT \u2013"
        << "publishing to mqtt://broker.lab/bench-3: not connected since 15:19:42 (broker.lab:1883 unreachable "
           "(Connection refused); next try in 4 s); 1200 readings dropped; 3 events waiting";
}

void TestSharing::panelTexts()
{
    QFETCH(TSharingState, state);
    QFETCH(QString, panel);
    QFETCH(QString, tip);
    QCOMPARE(SharingPanelText(state), panel);
    QCOMPARE(SharingToolTip(state), tip);
}

// Columns: the file before (empty for none), the dialog's fields, the problem the dialog must show
// (empty when OK succeeds) and the file's bytes after. The bad-address row builds its expected
// text from the parser's own error.
void TestSharing::dialogWrites_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a new file") << QByteArray() << "mqtt://bench3@broker.lab/bench-3" << "s3cret pass" << true << QString()
                                << QByteArray("url=mqtt://bench3@broker.lab/bench-3\npassword=s3cret pass\n");
    QTest::newRow("comments kept, turned off")
        << QByteArray("; the lab's broker\nurl=mqtt://old/bench-3   ; ours\n") << "mqtt://new/bench-3" << QString() << false
        << QString() << QByteArray("; the lab's broker\nurl=mqtt://new/bench-3   ; ours\nenabled=false\n");
    QTest::newRow("a bad address, nothing written")
        << QByteArray("url=mqtt://old/bench-3\n") << "mqtt://new/bench/3" << QString() << true
        << "The address: " + ParseBrokerAddress(u"mqtt://new/bench/3").Error << QByteArray("url=mqtt://old/bench-3\n");
    QTest::newRow("a password without a user, nothing written")
        << QByteArray() << "mqtt://new/bench-3" << "pw" << true << "A password needs a user" << QByteArray("(no file)");
}

// OK writes the file (or says why not and writes nothing); the dialog shows the file's fields
// when it opens again.
void TestSharing::dialogWrites()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    QFETCH(QString, problem);
    QFETCH(QByteArray, after);
    // An empty before column writes no file, so the dialog opens on a missing publish.ini.
    if (!before.isEmpty())
        WriteTestFile(QLatin1String(kPublishSettingsFile), before);
    TSharingDialog dialog(m_folder->path());
    dialog.Url->setText(url);
    dialog.Password->setText(password);
    dialog.Enabled->setChecked(enabled);
    // accept() is called directly rather than through exec(); when the dialog refuses, result() is
    // expected to read Rejected.
    dialog.accept();
    QCOMPARE(dialog.Problem->text(), problem);
    QCOMPARE(dialog.result(), problem.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(ReadTestFile(QLatin1String(kPublishSettingsFile)), after);
    if (!problem.isEmpty())
        return;
    // With a password in the file, neither group nor others may read it.
    if (!password.isEmpty())
        QCOMPARE(QFile::permissions(QLatin1String(kPublishSettingsFile)) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    // A second dialog reads the written file back, so every field must round-trip.
    TSharingDialog again(m_folder->path());
    QCOMPARE(again.Url->text(), url);
    QCOMPARE(again.Password->text(), password);
    QCOMPARE(again.Enabled->isChecked(), enabled);
}

// As publish.ini says, the window's session goes to the broker (a retained status online), the
// panel says so and its tool tip where; the broker gone, the tool tip says since when not; the
// Sharing dialog's new file publishes anew, as another bench.
void TestSharing::windowPublishes()
{
    // The trailing comment on the url line is part of the check: publishing must still find the
    // address.
    WriteTestFile(QLatin1String(kPublishSettingsFile),
                  QStringLiteral("url=mqtt://127.0.0.1:%1/bench-s ; the test's broker\n").arg(m_broker.port()).toUtf8());
    auto form = std::make_unique<TFormMain>();
    form->StartPublishing();
    QVERIFY(form->Publisher());
    const QString where = QStringLiteral("mqtt://127.0.0.1:%1/bench-s").arg(m_broker.port());
    // Connecting is asynchronous; the tool tip is polled for up to ten seconds until it reports
    // connected with nothing dropped.
    QTRY_COMPARE_WITH_TIMEOUT(form->SBShare->PanelToolTip(0),
                              QStringLiteral("publishing to %1: connected; 0 readings dropped").arg(where), 10000);
    QCOMPARE(form->SBShare->PanelText(0), QStringLiteral("MQTT"));
    QVERIFY(!form->SBShare->isHidden());
    // An independent client subscribes after the window has connected; the status message still
    // arrives because it is retained, and its payload must say online.
    RawClient raw;
    QVERIFY(raw.connect(m_broker.port()));
    QVERIFY(raw.subscribe("rotavolt/bench-s/status"));
    QVERIFY(raw.waitForMessages("rotavolt/bench-s/status", 1));
    QVERIFY(raw.on("rotavolt/bench-s/status").first().Retained);
    QVERIFY(raw.on("rotavolt/bench-s/status").first().Payload.contains("\"state\":\"online\""));

    m_broker.stop();
    // The time of the cut and its reason vary, so the tip is matched by pattern, with "reading" or
    // "readings" for any count.
    const QRegularExpression cut(QStringLiteral("^publishing to %1: not connected since \\d\\d:\\d\\d:\\d\\d \\(.+\\); "
                                                "\\d+ readings? dropped")
                                     .arg(QRegularExpression::escape(where)));
    QTRY_VERIFY_WITH_TIMEOUT(cut.match(form->SBShare->PanelToolTip(0)).hasMatch(), 20000);
    QCOMPARE(form->SBShare->PanelText(0), QStringLiteral("MQTT \u2013"));
    // The broker is brought back for the steps below.
    QVERIFY2(m_broker.restart(), qPrintable(m_broker.why()));

    // a faulty file: nothing published, the panel says why
    WriteTestFile(QLatin1String(kPublishSettingsFile), "pasword=x\n");
    form->StartPublishing();
    QVERIFY(!form->Publisher());
    QCOMPARE(form->SBShare->PanelText(0), QStringLiteral("MQTT off"));
    QVERIFY(form->SBShare->PanelToolTip(0).contains(QLatin1String("unknown key \"pasword\"")));

    // the command line's address stands for the file's
    QFile::remove(QLatin1String(kPublishSettingsFile));
    // An address set for start-up is used when no publish.ini exists; clearing it leaves nothing
    // to publish and hides the panel.
    form->SetPublishAtStart(QStringLiteral("mqtt://127.0.0.1:%1/bench-c").arg(m_broker.port()));
    form->StartPublishing();
    QVERIFY(form->Publisher());
    QTRY_VERIFY_WITH_TIMEOUT(form->SBShare->PanelToolTip(0).contains(QLatin1String("/bench-c: connected")), 10000);
    form->SetPublishAtStart(QString());
    form->StartPublishing();
    QVERIFY(!form->Publisher());
    QVERIFY(form->SBShare->isHidden());
}

QTEST_MAIN(TestSharing)
#include "tst_sharing.moc"
