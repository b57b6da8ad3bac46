// Broker addresses as a user writes them (mqtt://[USER@]HOST[:PORT]/BENCH), their errors word
// for word, bench names as topic levels, and the topic names built from them and read back.
#include "mqtt/BrokerAddress.h"
#include "mqtt/Topics.h"

#include <QtTest>

class TestBrokerAddress : public QObject
{
    Q_OBJECT

private slots:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void benchName_data();
    void benchName();
    void topicNames();
    void topicSplit_data();
    void topicSplit();
};

void TestBrokerAddress::parsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("bench");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain, default port") << "mqtt://broker/bench-1" << false << "" << "broker" << 1883 << "bench-1"
                                         << "mqtt://broker:1883/bench-1";
    QTest::newRow("tls, default port") << "mqtts://broker.lab/b3" << true << "" << "broker.lab" << 8883 << "b3"
                                       << "mqtts://broker.lab:8883/b3";
    QTest::newRow("user and port") << "mqtts://bench3@10.0.0.5:9883/bench-3" << true << "bench3" << "10.0.0.5" << 9883
                                   << "bench-3" << "mqtts://bench3@10.0.0.5:9883/bench-3";
    QTest::newRow("IPv6") << "mqtt://[::1]:1884/b" << false << "" << "::1" << 1884 << "b" << "mqtt://[::1]:1884/b";
    QTest::newRow("IPv6, default port") << "mqtt://[fe80::1]/b" << false << "" << "fe80::1" << 1883 << "b"
                                        << "mqtt://[fe80::1]:1883/b";
    QTest::newRow("port 1") << "mqtt://h:1/b" << false << "" << "h" << 1 << "b" << "mqtt://h:1/b";
    QTest::newRow("port 65535") << "mqtt://h:65535/b" << false << "" << "h" << 65535 << "b" << "mqtt://h:65535/b";
    QTest::newRow("bench with spaces and umlaut") << QString::fromUtf8("mqtt://h/Prüfstand 3") << false << "" << "h"
                                                  << 1883 << QString::fromUtf8("Prüfstand 3")
                                                  << QString::fromUtf8("mqtt://h:1883/Prüfstand 3");
    QTest::newRow("bench of 64 characters") << "mqtt://h/" + QString(64, u'x') << false << "" << "h" << 1883
                                            << QString(64, u'x') << "mqtt://h:1883/" + QString(64, u'x');
}

void TestBrokerAddress::parsed()
{
    QFETCH(QString, text);
    QFETCH(bool, tls);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, bench);
    QFETCH(QString, written);
    const TAddressParse parse = ParseBrokerAddress(text);
    QVERIFY2(parse.Ok, qPrintable(parse.Error));
    QCOMPARE(parse.Address.Tls, tls);
    QCOMPARE(parse.Address.User, user);
    QCOMPARE(parse.Address.Host, host);
    QCOMPARE(parse.Address.Port, port);
    QCOMPARE(parse.Address.Bench, bench);
    QCOMPARE(parse.Address.Text(), written);
    QCOMPARE(ParseBrokerAddress(parse.Address.Text()).Address, parse.Address);
}

void TestBrokerAddress::refused_data()
{
    const QString badPort = QStringLiteral("bad port \"%1\": a whole number from 1 to 65535");
    const QString level = QStringLiteral("the bench name \"%1\" is not one topic level: at most 64 characters, no '/', "
                                         "'+', '#' or control character, not beginning with '$'");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("other scheme") << "http://broker/b"
                                  << "\"http://broker/b\" is no broker address: it begins with mqtt:// or mqtts://";
    QTest::newRow("no scheme") << "broker/b" << "\"broker/b\" is no broker address: it begins with mqtt:// or mqtts://";
    QTest::newRow("no bench") << "mqtt://broker" << "no bench name: the address ends with /BENCH (mqtt://broker/bench-1)";
    QTest::newRow("empty bench") << "mqtt://broker/" << "no bench name: the address ends with /BENCH (mqtt://broker/bench-1)";
    QTest::newRow("two levels") << "mqtt://broker/lab/b1" << level.arg("lab/b1");
    QTest::newRow("trailing slash") << "mqtt://broker/b1/" << level.arg("b1/");
    QTest::newRow("plus") << "mqtt://broker/b+" << level.arg("b+");
    QTest::newRow("hash") << "mqtt://broker/#" << level.arg("#");
    QTest::newRow("dollar") << "mqtt://broker/$SYS" << level.arg("$SYS");
    QTest::newRow("control character") << "mqtt://broker/b\x01" << level.arg("b\x01");
    QTest::newRow("65 characters") << "mqtt://broker/" + QString(65, u'x') << level.arg(QString(65, u'x'));
    QTest::newRow("password") << "mqtt://bench:secret@broker/b"
                              << "the address holds a password: passwords come from publish.ini (password or "
                                 "password_file), never from the address";
    QTest::newRow("empty password") << "mqtts://bench:@broker/b"
                                    << "the address holds a password: passwords come from publish.ini (password or "
                                       "password_file), never from the address";
    QTest::newRow("empty user") << "mqtt://@broker/b" << "the user name before '@' is empty";
    QTest::newRow("no host") << "mqtt:///b" << "no broker host in the address";
    QTest::newRow("port only") << "mqtt://:1883/b" << "no broker host in the address";
    QTest::newRow("host with space") << "mqtt://bro ker/b" << "\"bro ker\" is no host name";
    QTest::newRow("port 0") << "mqtt://h:0/b" << badPort.arg("0");
    QTest::newRow("port 65536") << "mqtt://h:65536/b" << badPort.arg("65536");
    QTest::newRow("port letters") << "mqtt://h:mqtt/b" << badPort.arg("mqtt");
    QTest::newRow("port negative") << "mqtt://h:-1/b" << badPort.arg("-1");
    QTest::newRow("port empty") << "mqtt://h:/b" << badPort.arg("");
    QTest::newRow("port long") << "mqtt://h:0000001883/b" << badPort.arg("0000001883");
    QTest::newRow("IPv6 unclosed") << "mqtt://[::1/b" << "the IPv6 address has no closing ']'";
    QTest::newRow("IPv6 bad") << "mqtt://[::g]/b" << "\"::g\" is no IPv6 address";
    QTest::newRow("IPv6 then text") << "mqtt://[::1]x/b" << "unexpected \"x\" after the IPv6 address";
}

void TestBrokerAddress::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const TAddressParse parse = ParseBrokerAddress(text);
    QVERIFY(!parse.Ok);
    QCOMPARE(parse.Error, error);
}

void TestBrokerAddress::benchName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "bench-1" << true;
    QTest::newRow("dots and underscores") << "lab2.bench_3" << true;
    QTest::newRow("dollar inside") << "a$b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("NUL") << QString(QChar(0)) << false;
    QTest::newRow("delete") << "a\x7f" << false;
    QTest::newRow("C1 control") << QString(QChar(0x85)) << false;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
    QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x94\xA7") << true;
}

void TestBrokerAddress::benchName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsBenchName(name), valid);
}

void TestBrokerAddress::topicNames()
{
    QCOMPARE(TopicName(u"bench-3", TTopic::Status), QByteArray("rotavolt/bench-3/status"));
    QCOMPARE(TopicName(u"bench-3", TTopic::Readings), QByteArray("rotavolt/bench-3/readings"));
    QCOMPARE(TopicName(u"bench-3", TTopic::Events), QByteArray("rotavolt/bench-3/events"));
    QCOMPARE(TopicName(u"bench-3", TTopic::Steps), QByteArray("rotavolt/bench-3/steps"));
    QCOMPARE(TopicName(QString::fromUtf8("Prüfstand"), TTopic::Status), QByteArray("rotavolt/Pr\xC3\xBC" "fstand/status"));
    QCOMPARE(QByteArray(kFleetStatusFilter), QByteArray("rotavolt/+/status"));
}

void TestBrokerAddress::topicSplit_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("bench");
    QTest::addColumn<int>("kind");
    QTest::newRow("status") << QByteArray("rotavolt/b1/status") << true << "b1" << int(TTopic::Status);
    QTest::newRow("readings") << QByteArray("rotavolt/b1/readings") << true << "b1" << int(TTopic::Readings);
    QTest::newRow("events") << QByteArray("rotavolt/b1/events") << true << "b1" << int(TTopic::Events);
    QTest::newRow("steps") << QByteArray("rotavolt/b1/steps") << true << "b1" << int(TTopic::Steps);
    QTest::newRow("utf-8 bench") << QByteArray("rotavolt/Pr\xC3\xBC" "f/status") << true << QString::fromUtf8("Prüf")
                                 << int(TTopic::Status);
    QTest::newRow("other root") << QByteArray("other/b1/status") << false << "" << 0;
    QTest::newRow("no bench") << QByteArray("rotavolt//status") << false << "" << 0;
    QTest::newRow("two levels") << QByteArray("rotavolt/lab/b1/status") << false << "" << 0;
    QTest::newRow("other word") << QByteArray("rotavolt/b1/command") << false << "" << 0;
    QTest::newRow("invalid utf-8") << QByteArray("rotavolt/\xFF/status") << false << "" << 0;
    QTest::newRow("dollar bench") << QByteArray("rotavolt/$x/status") << false << "" << 0;
    QTest::newRow("root only") << QByteArray("rotavolt/") << false << "" << 0;
}

void TestBrokerAddress::topicSplit()
{
    QFETCH(QByteArray, topic);
    QFETCH(bool, ours);
    QFETCH(QString, bench);
    QFETCH(int, kind);
    QString gotBench;
    TTopic gotKind = TTopic::Status;
    QCOMPARE(SplitTopicName(topic, &gotBench, &gotKind), ours);
    if (ours) {
        QCOMPARE(gotBench, bench);
        QCOMPARE(int(gotKind), kind);
    }
}

QTEST_GUILESS_MAIN(TestBrokerAddress)
#include "tst_brokeraddress.moc"
