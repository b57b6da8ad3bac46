// The configuration record against "Cfg" files built byte by byte here, in a temporary working
// directory: field offsets and byte order, the round trip of unused bytes, and the files that
// are not a whole record.
#include "config/ConfigData.h"

#include "CfgBytes.h"
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <cstring>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using Int32Field = int32_t (TConfigData::*)() const;
using DoubleField = double (TConfigData::*)() const;
// Pointer-to-accessor types are declared as metatypes so QTest data columns can carry them; each
// data row names one accessor and the test calls it as (record.*field)().
Q_DECLARE_METATYPE(Int32Field)
Q_DECLARE_METATYPE(DoubleField)

namespace {

// Owner given to Cfg and filesystem uid taken for Save in saveKeepsTheFileItIsGiven, so a test run
// as root can see what Save does for an unprivileged user and for a file it does not own.
constexpr uid_t kNobody = 65534;

// A record as another tool might have written it: every field set, the unused bytes and the
// bytes after Port's NUL not zero.
QByteArray handBuiltImage()
{
    // The writes below lay out the record: Port text at 0 to 15, five int32 at 16 to 35,
    // Simulation at 36, twelve int32 Min, Max, Dec for V, A, R, C at 40 to 87, four doubles at 88
    // to 119, SinglePackets at 120.
    QByteArray image(128, '\0');
    image.replace(0, 4, QByteArray("1\0" "2Z", 4)); // Port "1", stale "2Z" after its NUL
    // Bytes 4 to 15 each get a different nonzero value, so a reader that copied past Port's NUL or
    // a writer that cleared the rest of the Port field would show in a byte comparison.
    for (int i = 4; i < 16; ++i)
        image[i] = char(0xA0 + i);
    putInt32(image, 16, 3);          // Speed
    putInt32(image, 20, 2);          // Parity
    putInt32(image, 24, 1);          // StopBits
    putInt32(image, 28, -7);         // DataBits
    putInt32(image, 32, 5);          // Polling
    image[36] = char(0x01);          // Simulation
    image[37] = char(0xDE);          // unused
    image[38] = char(0xAD);
    image[39] = char(0xBE);
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in int;
    // with INT32_MAX at CMin and CMax it checks that sign and full width survive.
    const int32_t ints[12] = {-20, 120, 1, 0, 30, 2, 100, 3000, 0, -2147483647 - 1, 2147483647, 3};
    for (int i = 0; i < 12; ++i)
        putInt32(image, 40 + 4 * i, ints[i]);
    putDouble(image, 88, 0.1);
    putDouble(image, 96, -2.5);
    putDouble(image, 104, 1e300);
    putDouble(image, 112, 1.23456);
    image[120] = char(0x02);         // SinglePackets, out of range
    for (int i = 121; i < 128; ++i)
        image[i] = char(0xF0 + i - 121);
    return image;
}

// Copies kSize bytes straight from Image(), so comparisons see the whole record, unused bytes
// included; the tests compare it with 128-byte arrays.
QByteArray imageOf(const TConfigData &record)
{
    return QByteArray(reinterpret_cast<const char *>(record.Image()), TConfigData::kSize);
}

} // namespace

class TestConfigData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void int32Fields_data();
    void int32Fields();
    void doubleFields_data();
    void doubleFields();
    void switchesAndPort();
    void missingFileLeavesRecord();
    void roundTripKeepsEveryByte();
    void writersTouchOnlyTheirFields();
    void shorterPortLeavesStaleBytes();
    void portWithoutNul();
    void longPortTextIsCut();
    void notAWholeRecord_data();
    void notAWholeRecord();
    void longerFileReadsFirst128Bytes();
    void channelGroupsByIndex_data();
    void channelGroupsByIndex();
    void directoryNamedCfg();
    void notARegularFile_data();
    void notARegularFile();
    void failedSaveKeepsOldFile();
    void saveKeepsTheFileItIsGiven_data();
    void saveKeepsTheFileItIsGiven();

private:
    // Created in init and destroyed in cleanup around each test function, so every test starts in
    // an empty folder and files such as Cfg do not carry over.
    std::unique_ptr<WorkingFolder> m_folder;
};

// Runs once before the first init, so it sees the global ConfigData before any test in this
// program has loaded or changed it.
void TestConfigData::initTestCase()
{
    // the global record is all zero before anything loads it
    QCOMPARE(imageOf(ConfigData), QByteArray(128, '\0'));
}

void TestConfigData::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
}

void TestConfigData::cleanup()
{
    m_folder.reset();
}

void TestConfigData::int32Fields_data()
{
    QTest::addColumn<Int32Field>("field");
    QTest::addColumn<int>("expected");
    QTest::newRow("Speed @16") << Int32Field(&TConfigData::Speed) << 3;
    QTest::newRow("Parity @20") << Int32Field(&TConfigData::Parity) << 2;
    QTest::newRow("StopBits @24") << Int32Field(&TConfigData::StopBits) << 1;
    QTest::newRow("DataBits @28") << Int32Field(&TConfigData::DataBits) << -7;
    QTest::newRow("Polling @32") << Int32Field(&TConfigData::Polling) << 5;
    QTest::newRow("VMin @40") << Int32Field(&TConfigData::VMin) << -20;
    QTest::newRow("VMax @44") << Int32Field(&TConfigData::VMax) << 120;
    QTest::newRow("VDec @48") << Int32Field(&TConfigData::VDec) << 1;
    QTest::newRow("AMin @52") << Int32Field(&TConfigData::AMin) << 0;
    QTest::newRow("AMax @56") << Int32Field(&TConfigData::AMax) << 30;
    QTest::newRow("ADec @60") << Int32Field(&TConfigData::ADec) << 2;
    QTest::newRow("RMin @64") << Int32Field(&TConfigData::RMin) << 100;
    QTest::newRow("RMax @68") << Int32Field(&TConfigData::RMax) << 3000;
    QTest::newRow("RDec @72") << Int32Field(&TConfigData::RDec) << 0;
    // Row names give the offset: CMin is ints[9] in handBuiltImage, at 40 + 4 * 9 = 76.
    QTest::newRow("CMin @76") << Int32Field(&TConfigData::CMin) << int(-2147483647 - 1);
    QTest::newRow("CMax @80") << Int32Field(&TConfigData::CMax) << 2147483647;
    QTest::newRow("CDec @84") << Int32Field(&TConfigData::CDec) << 3;
}

void TestConfigData::int32Fields()
{
    QFETCH(Int32Field, field);
    QFETCH(int, expected);
    WriteTestFile("Cfg", handBuiltImage());
    TConfigData record;
    record.Load("Cfg");
    QCOMPARE((record.*field)(), expected);
}

void TestConfigData::doubleFields_data()
{
    QTest::addColumn<DoubleField>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("VMult @88") << DoubleField(&TConfigData::VMult) << 0.1;
    QTest::newRow("AMult @96") << DoubleField(&TConfigData::AMult) << -2.5;
    QTest::newRow("RMult @104") << DoubleField(&TConfigData::RMult) << 1e300;
    QTest::newRow("CMult @112") << DoubleField(&TConfigData::CMult) << 1.23456;
}

void TestConfigData::doubleFields()
{
    QFETCH(DoubleField, field);
    QFETCH(double, expected);
    WriteTestFile("Cfg", handBuiltImage());
    TConfigData record;
    record.Load("Cfg");
    QCOMPARE((record.*field)(), expected);
}

void TestConfigData::switchesAndPort()
{
    WriteTestFile("Cfg", handBuiltImage());
    TConfigData record;
    record.Load("Cfg");
    // The switch bytes come back as stored, with no clamping to 0 or 1; Port copies up to the
    // first NUL and returns its length, 1, so the stale bytes after it are not part of the text.
    QCOMPARE(record.Simulation(), uint8_t(1));
    QCOMPARE(record.SinglePackets(), uint8_t(2));
    char port[TConfigData::kPortSize];
    QCOMPARE(record.Port(port), 1);
    QCOMPARE(QByteArray(port), QByteArray("1"));
}

void TestConfigData::missingFileLeavesRecord()
{
    // No Cfg exists in the fresh folder: Load neither fills nor clears, so a new record stays all
    // zero and a Polling set beforehand survives.
    TConfigData fresh;
    fresh.Load("Cfg");
    QCOMPARE(imageOf(fresh), QByteArray(128, '\0'));
    QCOMPARE(fresh.Speed(), 0);
    QCOMPARE(fresh.VMult(), 0.0);

    TConfigData used;
    used.SetPolling(4);
    used.Load("Cfg");
    QCOMPARE(used.Polling(), 4);
}

void TestConfigData::roundTripKeepsEveryByte()
{
    // Load then Save reproduces the file byte for byte, unused bytes and the text after Port's NUL
    // included, whether saved over the file it came from or under a new name.
    const QByteArray image = handBuiltImage();
    WriteTestFile("Cfg", image);
    TConfigData record;
    record.Load("Cfg");
    QCOMPARE(imageOf(record), image);
    record.Save("Cfg");
    QCOMPARE(ReadTestFile("Cfg"), image);
    record.Save("Other");
    QCOMPARE(ReadTestFile("Other"), image);
}

void TestConfigData::writersTouchOnlyTheirFields()
{
    // Each setter below is mirrored by writing the same values into expected at their offsets;
    // every other byte stays as handBuiltImage made it, so a setter that wrote outside its fields
    // fails the final comparison.
    QByteArray expected = handBuiltImage();
    WriteTestFile("Cfg", expected);
    TConfigData record;
    record.Load("Cfg");

    // SetLine takes Speed, Parity, DataBits, StopBits in that order, as the mirrored writes show:
    // 4 to 16, 1 to 20, 0 to 28, 1 to 24.
    record.SetLine(4, 1, 0, 1);
    putInt32(expected, 16, 4);
    putInt32(expected, 20, 1);
    putInt32(expected, 28, 0);
    putInt32(expected, 24, 1);
    record.SetPolling(-1);
    putInt32(expected, 32, -1);
    record.SetSimulation(0);
    expected[36] = 0;
    record.SetSinglePackets(1);
    expected[120] = 1;
    // The channel setters take min, max, mult, dec: for SetV the third argument 0.5 goes to the
    // double at 88 and the fourth, 2, to VDec at 48.
    record.SetV(-5, 25, 0.5, 2);
    putInt32(expected, 40, -5);
    putInt32(expected, 44, 25);
    putInt32(expected, 48, 2);
    putDouble(expected, 88, 0.5);
    record.SetA(1, 2, 3.0, 4);
    putInt32(expected, 52, 1);
    putInt32(expected, 56, 2);
    putInt32(expected, 60, 4);
    putDouble(expected, 96, 3.0);
    record.SetR(0, 3000, 1.0, 0);
    putInt32(expected, 64, 0);
    putInt32(expected, 68, 3000);
    putInt32(expected, 72, 0);
    putDouble(expected, 104, 1.0);
    record.SetC(-20, 120, 0.25, 1);
    putInt32(expected, 76, -20);
    putInt32(expected, 80, 120);
    putInt32(expected, 84, 1);
    putDouble(expected, 112, 0.25);

    record.Save("Cfg");
    QCOMPARE(ReadTestFile("Cfg"), expected);
}

void TestConfigData::shorterPortLeavesStaleBytes()
{
    // only the text and its NUL are written: what stood after them stays, in memory and in the file
    TConfigData record;
    // After "123" byte 2 holds '3' and byte 3 the NUL; writing "1" replaces only bytes 0 and 1,
    // giving 1, NUL, 3, NUL, NUL.
    record.SetPort("123");
    record.SetPort("1");
    QCOMPARE(imageOf(record).left(5), QByteArray("1\0" "3\0\0", 5));
    char port[TConfigData::kPortSize];
    record.Port(port);
    QCOMPARE(QByteArray(port), QByteArray("1"));
    record.Save("Cfg");
    QCOMPARE(ReadTestFile("Cfg").left(4), QByteArray("1\0" "3\0", 4));
}

void TestConfigData::portWithoutNul()
{
    QByteArray image(128, '\0');
    for (int i = 0; i < 16; ++i)
        image[i] = char('A' + i);
    putInt32(image, 16, 2);
    WriteTestFile("Cfg", image);
    TConfigData record;
    record.Load("Cfg");
    char port[TConfigData::kPortSize];
    // Port still returns 15 characters and a terminator, leaving out the sixteenth letter, and
    // Speed reads 2, so the text read did not run into the next field.
    QCOMPARE(record.Port(port), 15);
    QCOMPARE(QByteArray(port), QByteArray("ABCDEFGHIJKLMNO"));
    QCOMPARE(record.Speed(), 2);
}

void TestConfigData::longPortTextIsCut()
{
    TConfigData record;
    record.SetLine(1, 1, 1, 1);
    // Twenty characters are cut to the first 15 with a NUL at byte 15, and Speed, set before, is
    // still 1, so the write stopped inside the Port field.
    record.SetPort("0123456789abcdefghij");
    char port[TConfigData::kPortSize];
    QCOMPARE(record.Port(port), 15);
    QCOMPARE(QByteArray(port), QByteArray("0123456789abcde"));
    QCOMPARE(record.Image()[15], uint8_t(0));
    QCOMPARE(record.Speed(), 1);
}

void TestConfigData::notAWholeRecord_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("1 byte") << 1;
    QTest::newRow("127 bytes") << 127;
}

void TestConfigData::notAWholeRecord()
{
    QFETCH(int, size);
    WriteTestFile("Cfg", handBuiltImage().left(size));
    TConfigData record;
    record.SetPort("7");
    record.SetPolling(3);
    // Port "7" and Polling 3 make the record nonzero, so a Load that zeroed it or copied part of
    // the short file would differ from this snapshot.
    const QByteArray before = imageOf(record);
    record.Load("Cfg");
    QCOMPARE(imageOf(record), before);
}

void TestConfigData::longerFileReadsFirst128Bytes()
{
    const QByteArray image = handBuiltImage();
    // One extra byte, then a file of 4096 bytes in all; only the first 128 bytes are taken and the
    // 0x55 tail is ignored.
    for (int extra : {1, 4096 - 128}) {
        WriteTestFile("Cfg", image + QByteArray(extra, '\x55'));
        TConfigData record;
        record.Load("Cfg");
        QCOMPARE(imageOf(record), image);
    }
}

void TestConfigData::directoryNamedCfg()
{
    // With a directory in Cfg's place, Load keeps the record and Save leaves the directory as it
    // was and creates no file beside it, not even a temporary one.
    QVERIFY(QDir().mkdir("Cfg"));
    TConfigData record;
    record.SetPolling(2);
    record.Load("Cfg");
    QCOMPARE(record.Polling(), 2);
    record.Save("Cfg");
    QVERIFY(QFileInfo("Cfg").isDir());
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

void TestConfigData::failedSaveKeepsOldFile()
{
    const QByteArray old = handBuiltImage();
    WriteTestFile("Cfg", old);
    TConfigData record;
    record.SetPort("3");

    // a file-size limit makes every write past 64 bytes fail, for root as for anyone
    {
        FileSizeLimit limit(64);
        QVERIFY(limit.isSet());
        record.Save("Cfg");
    }

    // Cfg keeps its old bytes and is the only file: the failed Save neither cut it short nor left
    // a temporary file behind.
    QCOMPARE(ReadTestFile("Cfg"), old);
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"Cfg"});
}

// A channel's group read and written by index is the one the named accessors see, and a write
// touches that group's 20 bytes only.
void TestConfigData::channelGroupsByIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Int32Field>("min");
    QTest::addColumn<Int32Field>("max");
    QTest::addColumn<Int32Field>("dec");
    QTest::addColumn<DoubleField>("mult");
    QTest::addColumn<int>("groupOffset");
    QTest::addColumn<int>("multOffset");
    // groupOffset is where the group's Min, Max and Dec sit four bytes apart, multOffset its
    // double: row R, index 2, checks 64, 68, 72 and 104.
    QTest::newRow("V") << 0 << Int32Field(&TConfigData::VMin) << Int32Field(&TConfigData::VMax)
                       << Int32Field(&TConfigData::VDec) << DoubleField(&TConfigData::VMult) << 40 << 88;
    QTest::newRow("A") << 1 << Int32Field(&TConfigData::AMin) << Int32Field(&TConfigData::AMax)
                       << Int32Field(&TConfigData::ADec) << DoubleField(&TConfigData::AMult) << 52 << 96;
    QTest::newRow("R") << 2 << Int32Field(&TConfigData::RMin) << Int32Field(&TConfigData::RMax)
                       << Int32Field(&TConfigData::RDec) << DoubleField(&TConfigData::RMult) << 64 << 104;
    QTest::newRow("C") << 3 << Int32Field(&TConfigData::CMin) << Int32Field(&TConfigData::CMax)
                       << Int32Field(&TConfigData::CDec) << DoubleField(&TConfigData::CMult) << 76 << 112;
}

void TestConfigData::channelGroupsByIndex()
{
    QFETCH(int, index);
    QFETCH(Int32Field, min);
    QFETCH(Int32Field, max);
    QFETCH(Int32Field, dec);
    QFETCH(DoubleField, mult);
    QFETCH(int, groupOffset);
    QFETCH(int, multOffset);

    WriteTestFile("Cfg", handBuiltImage());
    TConfigData record;
    record.Load("Cfg");
    const TChannelConfig read = record.Channel(index);
    QCOMPARE(read.Min, (record.*min)());
    QCOMPARE(read.Max, (record.*max)());
    QCOMPARE(read.Dec, (record.*dec)());
    QCOMPARE(read.Mult, (record.*mult)());

    // The brace order is Min, Max, Dec, Mult, as the expected writes show: -9 at groupOffset, 99
    // at +4, 2 at +8 and 0.25 at multOffset.
    record.SetChannel(index, TChannelConfig{-9, 99, 2, 0.25});
    QByteArray expected = handBuiltImage();
    putInt32(expected, groupOffset, -9);
    putInt32(expected, groupOffset + 4, 99);
    putInt32(expected, groupOffset + 8, 2);
    putDouble(expected, multOffset, 0.25);
    QCOMPARE(imageOf(record), expected);

    // an index that names no channel reads as zero and writes nothing
    QCOMPARE(record.Channel(4).Max, 0);
    // Indexes just outside each end of 0 to 3 are tried, one too large and one negative.
    record.SetChannel(-1, TChannelConfig{1, 2, 3, 4.0});
    QCOMPARE(imageOf(record), expected);
}

// A Cfg that is no regular file is no record: loading it neither waits (a FIFO without a writer)
// nor reads a device, and saving to a FIFO nobody reads fails at once.
void TestConfigData::notARegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "/dev/zero";
    QTest::newRow("link to /dev/null") << "/dev/null";
}

void TestConfigData::notARegularFile()
{
    QFETCH(QString, kind);
    const bool fifo = kind == QLatin1String("fifo");
    if (fifo)
        QCOMPARE(::mkfifo("Cfg", 0600), 0);
    else
        QVERIFY(QFile::link(kind, "Cfg"));
    TConfigData record;
    record.SetPolling(3);
    record.Load("Cfg");
    QCOMPARE(record.Polling(), 3);
    // Polling 3 is the only nonzero byte in the record, whatever the int32 byte order, so 127
    // zeros mean Load copied nothing in.
    QCOMPARE(imageOf(record).count('\0'), 127);
    if (fifo)
        QVERIFY(!record.Save("Cfg"));
}

// Saving keeps what the user has: a file in a folder they may not write is written in place; a
// file with other links, another owner, or behind a symbolic link stays that file with its owner,
// group, permissions and links. Only a plain file of the user's own is replaced through a
// temporary file (a new inode). Files are made as root and looked at as nobody where it matters.
void TestConfigData::saveKeepsTheFileItIsGiven_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("replaced");   // a new inode: the atomic replacement
    QTest::newRow("own file alone") << "alone" << true;
    QTest::newRow("folder not writable, file writable") << "folder" << false;
    QTest::newRow("hard link") << "hardlink" << false;
    QTest::newRow("another owner") << "owner" << false;
    QTest::newRow("symbolic link to own file") << "symlink" << true;
}

void TestConfigData::saveKeepsTheFileItIsGiven()
{
    QFETCH(QString, situation);
    QFETCH(bool, replaced);
    // chown to another owner and setfsuid need root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        QSKIP("needs root to make files of another owner and to look at them as nobody");

    const QByteArray old = handBuiltImage();
    // In the symlink row the real file is elsewhere/Cfg and Cfg points to it; stat follows the
    // link, so before and after describe the target.
    const QString target = situation == QLatin1String("symlink") ? QStringLiteral("elsewhere/Cfg") : QStringLiteral("Cfg");
    QVERIFY(QDir().mkpath(QStringLiteral("elsewhere")));
    WriteTestFile(target, old);
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    if (situation == QLatin1String("symlink"))
        QVERIFY(QFile::link(QStringLiteral("elsewhere/Cfg"), QStringLiteral("Cfg")));
    if (situation == QLatin1String("hardlink"))
        QVERIFY(::link("Cfg", "CfgCopy") == 0);
    if (situation == QLatin1String("owner"))
        QVERIFY(::chown("Cfg", kNobody, kNobody) == 0);
    if (situation == QLatin1String("folder")) {
        QVERIFY(::chown("Cfg", kNobody, kNobody) == 0);
        QVERIFY(::chmod(".", 0755) == 0);   // root's folder: nobody may not create files in it
    }
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    TConfigData record;
    record.Load("Cfg");
    record.SetPolling(1);
    // setfsuid returns the previous filesystem uid, kept in saved to restore it; only the folder
    // row saves as nobody, the others pass the current euid and so stay root.
    const uid_t saved = situation == QLatin1String("folder") ? setfsuid(kNobody) : setfsuid(::geteuid());
    const bool ok = record.Save("Cfg");
    setfsuid(saved);
    QVERIFY(ok);

    QCOMPARE(ReadTestFile("Cfg"), imageOf(record));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    // The inode check tells replacement from writing in place; the owner, group, mode and
    // link-count checks must hold in both cases.
    QCOMPARE(after.st_ino != before.st_ino, replaced);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_nlink, before.st_nlink);
    if (situation == QLatin1String("symlink"))
        QVERIFY(QFileInfo(QStringLiteral("Cfg")).isSymLink());
    if (situation == QLatin1String("hardlink"))
        QCOMPARE(ReadTestFile("CfgCopy"), imageOf(record));
    // Counting names that contain Cfg, hidden ones included, catches a leftover temporary named
    // that way; the hard-link row expects Cfg and CfgCopy.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Cfg")).size(),
             situation == QLatin1String("hardlink") ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestConfigData)
#include "tst_configdata.moc"
