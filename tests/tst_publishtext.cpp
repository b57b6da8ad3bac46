// publish.ini edited by the Sharing dialog: the fields read from a file as users write it, the
// file written back with its comments, blank lines and order kept, and read again by the
// publisher to the same settings; and what the dialog refuses before writing.
#include "mqtt/PublishSettings.h"
#include "mqtt/PublishSettingsText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(TPublishFields)

namespace {

TPublishFields fields(const QString &url, const QString &user = {}, const QString &password = {},
                      const QString &passwordFile = {}, const QString &caFile = {}, bool enabled = true)
{
    TPublishFields f;
    f.Url = url;
    f.User = user;
    f.HasPassword = !password.isEmpty();
    f.Password = password;
    f.PasswordFile = passwordFile;
    f.CaFile = caFile;
    f.Enabled = enabled;
    return f;
}

} // namespace

class TestPublishText : public QObject
{
    Q_OBJECT

private slots:
    void readFields_data();
    void readFields();
    void update_data();
    void update();
    void refused_data();
    void refused();
};

void TestPublishText::readFields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TPublishFields>("expected");
    QTest::newRow("nothing") << QByteArray() << TPublishFields();
    QTest::newRow("comments after values")
        << QByteArray("; the lab's broker\nurl=mqtts://bench3@broker.lab/bench-3   ; where\n"
                      "password_file=secret ; its first line\nca_file = lab-ca.pem\nenabled=false\n")
        << fields("mqtts://bench3@broker.lab/bench-3", {}, {}, "secret", "lab-ca.pem", false);
    QTest::newRow("a quoted password with spaces, CR LF")
        << QByteArray("url=mqtt://broker/b1\r\nuser=u\r\npassword=\"s3cret pass\"\r\n")
        << fields("mqtt://broker/b1", "u", "s3cret pass");
}

void TestPublishText::readFields()
{
    QFETCH(QByteArray, text);
    QFETCH(TPublishFields, expected);
    QCOMPARE(ReadPublishFields(text), expected);
}

void TestPublishText::update_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TPublishFields>("fields");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a new file")
        << QByteArray() << fields("mqtt://broker.lab/bench-1")
        << QByteArray("url=mqtt://broker.lab/bench-1\n");
    QTest::newRow("values changed, comments and order kept")
        << QByteArray("; bench 3 publishes here\n\nenabled=true        ; on\nurl=mqtt://old/bench-3   ; the broker\n")
        << fields("mqtts://new.lab:8884/bench-3", {}, {}, {}, {}, true)
        << QByteArray("; bench 3 publishes here\n\nenabled=true        ; on\nurl=mqtts://new.lab:8884/bench-3   ; the broker\n");
    QTest::newRow("a password file in place of a password")
        << QByteArray("url=mqtt://u@b/x\npassword=old ; to go\n")
        << fields("mqtt://u@b/x", {}, {}, "pw.txt")
        << QByteArray("url=mqtt://u@b/x\npassword_file=pw.txt\n");
    QTest::newRow("turned off, then a second url line dropped")
        << QByteArray("url=mqtt://b/x\nurl=mqtt://b/y\n")
        << fields("mqtt://b/x", {}, {}, {}, {}, false)
        << QByteArray("url=mqtt://b/x\nenabled=false\n");
    QTest::newRow("without a final line end")
        << QByteArray("url=mqtt://b/x ; c") << fields("mqtt://b/z", "u", "p w")
        << QByteArray("url=mqtt://b/z ; c\nuser=u\npassword=p w\n");
    QTest::newRow("a section left for the reader to refuse")
        << QByteArray("[x]\nurl=mqtt://b/x\n") << fields("mqtt://b/x")
        << QByteArray("[x]\nurl=mqtt://b/x\n");
}

// The text as expected, its fields read back the same, and the publisher reads what the dialog
// wrote (but for the row the reader refuses).
void TestPublishText::update()
{
    QFETCH(QByteArray, before);
    QFETCH(TPublishFields, fields);
    QFETCH(QByteArray, after);
    const QByteArray written = UpdatePublishText(before, fields);
    QCOMPARE(written, after);
    QCOMPARE(ReadPublishFields(written), fields);
    if (before.startsWith('['))
        return;
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QLatin1String(kPublishSettingsFile)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(written);
    file.close();
    if (!fields.PasswordFile.isEmpty()) {
        QFile secret(QDir(dir.path()).filePath(fields.PasswordFile));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("from the file\n");
    }
    const TPublishSettings read = LoadPublishSettings(dir.path());
    QCOMPARE(read.Error, QString());
    QCOMPARE(read.Enabled, fields.Enabled);
    TBrokerAddress address = ParseBrokerAddress(fields.Url).Address;
    if (!fields.User.isEmpty())
        address.User = fields.User;
    QCOMPARE(read.Broker.Address, address);
    QCOMPARE(read.Broker.Password, fields.HasPassword ? fields.Password.toUtf8()
                                   : fields.PasswordFile.isEmpty() ? QByteArray() : QByteArray("from the file"));
}

void TestPublishText::refused_data()
{
    QTest::addColumn<TPublishFields>("fields");
    QTest::addColumn<QString>("why");
    QTest::newRow("fine") << fields("mqtts://u@b/x", {}, "pw", {}, "ca.pem") << QString();
    QTest::newRow("no address") << fields({}) << "No broker address: mqtt://broker/bench-1";
    QTest::newRow("no bench") << fields("mqtt://broker") << "The address: " + ParseBrokerAddress(u"mqtt://broker").Error;
    QTest::newRow("two users") << fields("mqtt://a@b/x", "c") << "Two users: \"a\" in the address and \"c\"";
    QTest::newRow("a password without a user") << fields("mqtt://b/x", {}, "pw") << "A password needs a user";
    QTest::newRow("both kinds of password") << fields("mqtt://u@b/x", {}, "pw", "f") << "A password and a password file: keep one";
    QTest::newRow("a comma the INI reader splits at")
        << fields("mqtt://u@b/x", {}, "a,b")
        << "The password has a character publish.ini cannot keep (; , \" or \\): put it in a password file";
    QTest::newRow("a CA file for plain mqtt") << fields("mqtt://b/x", {}, {}, {}, "ca.pem") << "A CA file is for mqtts:// addresses";
    QTest::newRow("a comment in a file name") << fields("mqtt://u@b/x", {}, {}, "a;b") << "\"a;b\": no ; or line end in a name";
}

void TestPublishText::refused()
{
    QFETCH(TPublishFields, fields);
    QFETCH(QString, why);
    QCOMPARE(PublishFieldsError(fields), why);
}

QTEST_GUILESS_MAIN(TestPublishText)
#include "tst_publishtext.moc"
