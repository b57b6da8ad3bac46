// publish.ini: the address, the user, a password or a file holding it, a CA file, enabled; every
// fault refused with its reason word for word; an address given from outside (a watcher's) with
// the secrets still from the file.
#include "mqtt/PublishSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPublishSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void refused_data();
    void refused();
    void missing();
    void addressFromOutside();

private:
    void write(const char *name, const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPublishSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    write("password.txt", "s3cret, with; all \"of\" it\nsecond line\n");
    write("crlf-password.txt", "windows\r\n");
    write("empty-password.txt", "\n");
    write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
}

void TestPublishSettings::write(const char *name, const QByteArray &bytes)
{
    QFile file(m_dir->filePath(QLatin1String(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestPublishSettings::read_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("hasPassword");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("caFile");   // in the folder; "" none
    QTest::newRow("address alone") << QByteArray("url=mqtt://broker/bench-1\n") << true << "mqtt://broker:1883/bench-1"
                                   << false << QByteArray() << "";
    QTest::newRow("password file, its first line")
        << QByteArray("url=mqtts://bench3@broker/b3\npassword_file=password.txt\n") << true
        << "mqtts://bench3@broker:8883/b3" << true << QByteArray("s3cret, with; all \"of\" it") << "";
    QTest::newRow("password file with CR LF") << QByteArray("url=mqtt://u@broker/b\npassword_file=crlf-password.txt\n")
                                              << true << "mqtt://u@broker:1883/b" << true << QByteArray("windows") << "";
    QTest::newRow("password in the file") << QByteArray("url=mqtt://u@broker/b\npassword=plain\n") << true
                                          << "mqtt://u@broker:1883/b" << true << QByteArray("plain") << "";
    QTest::newRow("user key") << QByteArray("url=mqtt://broker/b\nuser=u\npassword=p\n") << true << "mqtt://u@broker:1883/b"
                              << true << QByteArray("p") << "";
    QTest::newRow("same user twice") << QByteArray("url=mqtt://u@broker/b\nuser=u\n") << true << "mqtt://u@broker:1883/b"
                                     << false << QByteArray() << "";
    QTest::newRow("CA file") << QByteArray("url=mqtts://broker/b\nca_file=ca.pem\n") << true << "mqtts://broker:8883/b"
                             << false << QByteArray() << "ca.pem";
    QTest::newRow("disabled") << QByteArray("; kept for later\nenabled=false\nurl=mqtt://broker/b\n") << false
                              << "mqtt://broker:1883/b" << false << QByteArray() << "";
    QTest::newRow("enabled") << QByteArray("enabled=true\nurl=mqtt://broker/b\n") << true << "mqtt://broker:1883/b" << false
                             << QByteArray() << "";
}

void TestPublishSettings::read()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, enabled);
    QFETCH(QString, address);
    QFETCH(bool, hasPassword);
    QFETCH(QByteArray, password);
    QFETCH(QString, caFile);
    write(kPublishSettingsFile, ini);
    const TPublishSettings settings = LoadPublishSettings(m_dir->path());
    QVERIFY2(settings.State == TSettingsState::Ok, qPrintable(settings.Error));
    QCOMPARE(settings.Enabled, enabled);
    QCOMPARE(settings.Broker.Address.Text(), address);
    QCOMPARE(settings.Broker.HasPassword, hasPassword);
    QCOMPARE(settings.Broker.Password, password);
    QCOMPARE(settings.Broker.CaFile, caFile.isEmpty() ? QString() : m_dir->filePath(caFile));
}

void TestPublishSettings::refused_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("error");   // %1: the folder
    QTest::newRow("no url") << QByteArray("enabled=true\n") << "publish.ini: no url (url=mqtt://broker/bench-1)";
    QTest::newRow("bad url") << QByteArray("url=mqtt://broker\n")
                             << "publish.ini: url: no bench name: the address ends with /BENCH (mqtt://broker/bench-1)";
    QTest::newRow("password in the url")
        << QByteArray("url=mqtt://u:p@broker/b\n")
        << "publish.ini: url: the address holds a password: passwords come from publish.ini (password or password_file), "
           "never from the address";
    QTest::newRow("unknown key") << QByteArray("url=mqtt://broker/b\npasword=x\n")
                                 << "publish.ini: unknown key \"pasword\" (url, user, password, password_file, ca_file, enabled)";
    QTest::newRow("a section") << QByteArray("[broker]\nurl=mqtt://broker/b\n")
                               << "publish.ini: sections are not used here: [broker]";
    QTest::newRow("enabled yes") << QByteArray("url=mqtt://broker/b\nenabled=yes\n")
                                 << "publish.ini: enabled is true or false, not \"yes\"";
    QTest::newRow("two users") << QByteArray("url=mqtt://a@broker/b\nuser=c\n")
                               << "publish.ini: two users: \"a\" in url and \"c\" in user";
    QTest::newRow("password and its file") << QByteArray("url=mqtt://u@broker/b\npassword=x\npassword_file=password.txt\n")
                                           << "publish.ini: password and password_file both given: keep one";
    QTest::newRow("missing password file") << QByteArray("url=mqtt://u@broker/b\npassword_file=nope.txt\n")
                                           << "publish.ini: cannot read password_file %1/nope.txt: No such file or directory";
    QTest::newRow("empty password file") << QByteArray("url=mqtt://u@broker/b\npassword_file=empty-password.txt\n")
                                         << "publish.ini: password_file %1/empty-password.txt is empty";
    QTest::newRow("password without user")
        << QByteArray("url=mqtt://broker/b\npassword=x\n")
        << "publish.ini: a password without a user: name one in url (mqtt://USER@broker/...) or user";
    QTest::newRow("CA file without TLS") << QByteArray("url=mqtt://broker/b\nca_file=ca.pem\n")
                                         << "publish.ini: ca_file is for mqtts:// addresses; this one is mqtt://";
    QTest::newRow("missing CA file") << QByteArray("url=mqtts://broker/b\nca_file=/nonexistent/ca.pem\n")
                                     << "publish.ini: cannot read ca_file /nonexistent/ca.pem: No such file or directory";
}

void TestPublishSettings::refused()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, error);
    write(kPublishSettingsFile, ini);
    const TPublishSettings settings = LoadPublishSettings(m_dir->path());
    QCOMPARE(settings.State, TSettingsState::Error);
    QCOMPARE(settings.Error, error.contains(QLatin1String("%1")) ? error.arg(m_dir->path()) : error);
    QVERIFY(settings.Broker.Password.isEmpty());
}

void TestPublishSettings::missing()
{
    const TPublishSettings settings = LoadPublishSettings(m_dir->path());
    QCOMPARE(settings.State, TSettingsState::Missing);
    QVERIFY(!settings.Enabled);
}

void TestPublishSettings::addressFromOutside()
{
    // no file: the address alone
    TPublishSettings settings = LoadPublishSettings(m_dir->path(), QStringLiteral("mqtt://broker/b7"));
    QVERIFY2(settings.State == TSettingsState::Ok, qPrintable(settings.Error));
    QCOMPARE(settings.Broker.Address.Bench, QStringLiteral("b7"));
    QVERIFY(!settings.Broker.HasPassword);

    // with a file: its secrets, the address given
    write(kPublishSettingsFile, "url=mqtts://u@broker/b1\npassword_file=password.txt\nca_file=ca.pem\n");
    settings = LoadPublishSettings(m_dir->path(), QStringLiteral("mqtts://u@broker/b7"));
    QVERIFY2(settings.State == TSettingsState::Ok, qPrintable(settings.Error));
    QCOMPARE(settings.Broker.Address.Bench, QStringLiteral("b7"));
    QCOMPARE(settings.Broker.Password, QByteArray("s3cret, with; all \"of\" it"));
    QCOMPARE(settings.Broker.CaFile, m_dir->filePath(QStringLiteral("ca.pem")));

    // a password in the given address is refused as in the file
    settings = LoadPublishSettings(m_dir->path(), QStringLiteral("mqtts://u:guess@broker/b7"));
    QCOMPARE(settings.State, TSettingsState::Error);
}

QTEST_GUILESS_MAIN(TestPublishSettings)
#include "tst_publishsettings.moc"
