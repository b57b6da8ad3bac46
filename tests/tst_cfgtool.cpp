// cfgtool run as it is used: the file it writes read back through the recorder's own record,
// what it shows, the bytes it keeps, and the changes it refuses without writing anything.
#include "config/ConfigData.h"
#include "Fixtures.h"
#include "RunTool.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>

namespace {

// A good image of the record with every byte set, so that a byte the tool should keep but
// changes shows.
QByteArray patternImage()
{
    QByteArray image(TConfigData::kSize, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    std::memcpy(image.data(), "12\0stale", 8);
    return image;
}

bool writePattern(QFile &file)
{
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(patternImage()) == TConfigData::kSize;
    file.close();
    return ok;
}

} // namespace

class TestCfgTool : public QObject
{
    Q_OBJECT

private slots:
    void writesRecord();
    void keepsOtherBytes();
    void rejects_data();
    void rejects();
    void unwritableFileIsReported();
};

void TestCfgTool::writesRecord()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QString cfg = QStringLiteral("Cfg");
    QCOMPARE(RunTool(QStringLiteral(CFGTOOL), {cfg, "port=1", "speed=2", "parity=1", "databits=1", "stopbits=1", "polling=5",
                               "simulation=1", "singlepackets=1", "vmin=-5", "vmax=15", "vmult=0.1", "vdec=1",
                               "amin=0", "amax=10", "amult=0.01", "adec=2", "rmin=100", "rmax=3000", "rmult=1",
                               "rdec=0", "cmin=-20", "cmax=120", "cmult=0.1", "cdec=3"}),
             0);

    TConfigData record;
    record.Load(QFile::encodeName(cfg).constData());
    char port[TConfigData::kPortSize];
    record.Port(port);
    QCOMPARE(QByteArray(port), QByteArray("1"));
    QCOMPARE(QList<int>({record.Speed(), record.Parity(), record.DataBits(), record.StopBits(), record.Polling(),
                         record.Simulation(), record.SinglePackets()}),
             QList<int>({2, 1, 1, 1, 5, 1, 1}));
    QCOMPARE(QList<int>({record.VMin(), record.VMax(), record.VDec(), record.AMin(), record.AMax(), record.ADec(),
                         record.RMin(), record.RMax(), record.RDec(), record.CMin(), record.CMax(), record.CDec()}),
             QList<int>({-5, 15, 1, 0, 10, 2, 100, 3000, 0, -20, 120, 3}));
    QCOMPARE(QList<double>({record.VMult(), record.AMult(), record.RMult(), record.CMult()}),
             QList<double>({0.1, 0.01, 1.0, 0.1}));

    QByteArray out;
    QCOMPARE(RunTool(QStringLiteral(CFGTOOL), {cfg}, &out), 0);
    const QString shown = QString::fromLatin1(out);
    for (const char *line : {"^Port +\"1\" \\(device COM1\\)$", "^Speed +2 \\(4800 baud\\)$", "^DataBits +1 \\(eight\\)$",
                             "^AMult +0.01 ", "^CDec +3 \\(decimals shown\\)$"}) {
        const QRegularExpression re(line, QRegularExpression::MultilineOption);
        QVERIFY2(re.match(shown).hasMatch(), line);
    }
}

void TestCfgTool::keepsOtherBytes()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QString cfg = QStringLiteral("Cfg");
    QFile file(cfg);
    QVERIFY(writePattern(file));

    TConfigData expected;
    expected.Load(QFile::encodeName(cfg).constData());
    expected.SetPort("1");
    expected.SetLine(expected.Speed(), expected.Parity(), expected.DataBits(), 1);
    expected.SetV(expected.VMin(), expected.VMax(), 0.25, expected.VDec());

    QCOMPARE(RunTool(QStringLiteral(CFGTOOL), {cfg, "port=1", "stopbits=1", "vmult=0.25"}), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(reinterpret_cast<const char *>(expected.Image()), TConfigData::kSize));
}

void TestCfgTool::rejects_data()
{
    QTest::addColumn<QStringList>("assignments");

    QTest::newRow("not a number") << QStringList{"speed=abc"};
    QTest::newRow("empty value") << QStringList{"speed="};
    QTest::newRow("choice out of list") << QStringList{"speed=5"};
    QTest::newRow("switch not 0 or 1") << QStringList{"simulation=2"};
    QTest::newRow("trailing garbage") << QStringList{"vmult=0.1x"};
    QTest::newRow("not finite") << QStringList{"amult=nan"};
    QTest::newRow("fraction for whole") << QStringList{"vdec=1.5"};
    QTest::newRow("beyond int32") << QStringList{"rmax=99999999999"};
    QTest::newRow("port too long") << QStringList{"port=1234567890123456"};
    QTest::newRow("unknown key") << QStringList{"bogus=1"};
    QTest::newRow("no equals") << QStringList{"speed"};
    QTest::newRow("good before bad") << QStringList{"speed=1", "parity=x"};
}

void TestCfgTool::rejects()
{
    QFETCH(QStringList, assignments);

    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QString cfg = QStringLiteral("Cfg");
    QFile file(cfg);
    QVERIFY(writePattern(file));

    QByteArray err;
    QCOMPARE(RunTool(QStringLiteral(CFGTOOL), QStringList{cfg} + assignments, nullptr, &err), 2);
    QVERIFY(err.contains("nothing written"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), patternImage());
}

// cfgtool says when the file could not be written, and exits 1.
void TestCfgTool::unwritableFileIsReported()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir().mkdir(QStringLiteral("Cfg")));
    QByteArray err;
    QCOMPARE(RunTool(QStringLiteral(CFGTOOL), {QStringLiteral("Cfg"), QStringLiteral("port=1")}, nullptr, &err), 1);
    QVERIFY2(err.contains("cannot write Cfg"), err.constData());
}

QTEST_GUILESS_MAIN(TestCfgTool)
#include "tst_cfgtool.moc"
