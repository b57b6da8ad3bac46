// The limits file: a table of good files and of every kind of fault with its exact message, a
// missing file, files that cannot be read, reloading a changed file, and saving that reads back
// and writes into the file that is there.
#include "limits/SafetyLimits.h"
#include "Fixtures.h"
#include "LimitsCases.h"

#include <QFile>
#include <QtTest>

#include <limits>

#include <sys/fsuid.h>

namespace {

// A relative name; the messages quote it exactly as given, "limits.ini".
const QString kFile = QStringLiteral("limits.ini");

} // namespace

class TestSafetyLimits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void goodFile_data();
    void goodFile();
    void wrongFile_data();
    void wrongFile();
    void missingFile();
    void unreadableFile_data();
    void unreadableFile();
    void changedFileReadAgain();
    void savedReadsBack_data();
    void savedReadsBack();
    void savedText();
    void savedIntoTheFile_data();
    void savedIntoTheFile();
    void saveRefusesWrongLimits_data();
    void saveRefusesWrongLimits();
    void saveFailsWithReason();

private:
    // init gives each test call, and each data row, a new WorkingFolder, and cleanup deletes it.
    // Every test therefore starts without limits.ini, which missingFile depends on.
    WorkingFolder *m_folder = nullptr;
};

void TestSafetyLimits::init()
{
    m_folder = new WorkingFolder;
    QVERIFY(m_folder->isValid());
}

void TestSafetyLimits::cleanup()
{
    delete m_folder;
    m_folder = nullptr;
}

void TestSafetyLimits::goodFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TSafetyLimits>("expected");
    QTest::addColumn<QString>("message");

    // Nested builders, one channel each. The summary lists channels in the order V, A, RPM, C
    // whatever order the file uses, and C gets the default hold of 500 ms.
    const TSafetyLimits example = limits(chA, limit({}, 25), limits(chC, limit({}, 90)));
    QTest::newRow("the usual file") << QByteArray("[C]\nmax=90\n[A]\nmax=25\nhold_ms=500\n") << example
                                    << "Limits in force from limits.ini: A max 25 hold 500 ms; C max 90 hold 500 ms";
    // hold_ms=0 is accepted, and a channel may have a min alone (C) or a max alone (RPM).
    QTest::newRow("every channel, both limits, hold times")
        << QByteArray("[V]\nmin=10.5\nmax=16.8\nhold_ms=0\n[A]\nmin=-1\nmax=40\n[RPM]\nmax=12000\nhold_ms=2000\n[C]\nmin=-20\n")
        << limits(chV, limit(10.5, 16.8, 0), limits(chA, limit(-1, 40), limits(chR, limit({}, 12000, 2000), limits(chC, limit(-20, {})))))
        << "Limits in force from limits.ini: V min 10.5 max 16.8 hold 0 ms; A min -1 max 40 hold 500 ms; "
           "RPM max 12000 hold 2000 ms; C min -20 hold 500 ms";
    // Leading and trailing spaces, CR LF endings, blank lines and ';' comments after a value are
    // all ignored.
    QTest::newRow("comments, blanks, spaces, CR LF")
        << QByteArray("; bench limits\r\n\r\n  [C]  \r\n  max = 90 ; hot\r\n\r\n[A]\r\nmax=25\r\nhold_ms=500\r\n") << example
        << "Limits in force from limits.ini: A max 25 hold 500 ms; C max 90 hold 500 ms";
    // The summary names a stale time only when it differs from the default. 86400000 ms is one
    // day, the top of the allowed range.
    QTest::newRow("stale times, the summary naming those not the default")
        << QByteArray("[V]\nmin=10\nstale_ms=100\n[A]\nmax=25\nstale_ms=2000\n[C]\nmax=90\nstale_ms=86400000\n")
        << limits(chV, limit(10, {}, kDefaultHoldMs, 100), limits(chA, limit({}, 25), limits(chC, limit({}, 90, kDefaultHoldMs, kMaxHoldMs))))
        << "Limits in force from limits.ini: V min 10 hold 500 ms stale 100 ms; A max 25 hold 500 ms; "
           "C max 90 hold 500 ms stale 86400000 ms";
    QTest::newRow("a byte-order mark") << QByteArray("\xef\xbb\xbf[C]\nmax=90\n[A]\nmax=25\n") << example
                                       << "Limits in force from limits.ini: A max 25 hold 500 ms; C max 90 hold 500 ms";
    // An empty file is in force with no limits, which keeps it apart from a missing one (NoFile).
    QTest::newRow("empty file") << QByteArray() << TSafetyLimits() << "Limits in force from limits.ini: none";
    QTest::newRow("empty section") << QByteArray("[C]\n") << TSafetyLimits() << "Limits in force from limits.ini: none";
}

void TestSafetyLimits::goodFile()
{
    QFETCH(QByteArray, text);
    QFETCH(TSafetyLimits, expected);
    QFETCH(QString, message);
    WriteTestFile(kFile, text);
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    QCOMPARE(load.Message, message);
    QCOMPARE(load.Status, TLimitsStatus::InForce);
    // The summaries are compared first so that a failure prints readable text; == alone shows no
    // difference.
    QCOMPARE(SafetyLimitsSummary(load.Limits), SafetyLimitsSummary(expected));
    QVERIFY(load.Limits == expected);
}

void TestSafetyLimits::wrongFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");   // after "Limits not in force: "

    // Only line-level faults (syntax, "#" comments, keys given twice) carry a line number after
    // the file name. Value faults, found per section, do not.
    QTest::newRow("key outside a section") << QByteArray("max=90\n[C]\nmax=90\n")
                                           << "limits.ini: key \"max\" outside a section (V, A, RPM or C)";
    QTest::newRow("unknown section") << QByteArray("[R]\nmax=1\n") << "limits.ini: unknown section [R] (V, A, RPM or C)";
    QTest::newRow("lower-case section") << QByteArray("[rpm]\nmax=1\n") << "limits.ini: unknown section [rpm] (V, A, RPM or C)";
    QTest::newRow("unknown key") << QByteArray("[C]\nlimit=90\n") << "limits.ini: [C] unknown key \"limit\" (min, max, hold_ms or stale_ms)";
    QTest::newRow("upper-case key") << QByteArray("[C]\nMax=90\n") << "limits.ini: [C] unknown key \"Max\" (min, max, hold_ms or stale_ms)";
    QTest::newRow("not a number") << QByteArray("[C]\nmax=9o\n") << "limits.ini: [C] max \"9o\" is not a number";
    QTest::newRow("decimal comma") << QByteArray("[V]\nmin=1,5\n") << "limits.ini: [V] min \"1,5\" is not a number";
    QTest::newRow("empty value") << QByteArray("[C]\nmax=\n") << "limits.ini: [C] max \"\" is not a number";
    QTest::newRow("infinity") << QByteArray("[C]\nmax=inf\n") << "limits.ini: [C] max \"inf\" is not a number";
    QTest::newRow("exponent") << QByteArray("[RPM]\nmax=1e4\n") << "limits.ini: [RPM] max \"1e4\" is not a number";
    // A 1 followed by 400 zeros is beyond any double, and it is refused rather than read as
    // infinity.
    QTest::newRow("beyond a double") << "[RPM]\nmax=1" + QByteArray(400, '0') + "\n"
                                     << "limits.ini: [RPM] max \"1" + QString(400, u'0') + "\" is not a number";
    // '#' inside a value is part of the value. Only at the start of a line does it get its own
    // message.
    QTest::newRow("'#' comment after a value") << QByteArray("[C]\nmax=90 # hot\n") << "limits.ini: [C] max \"90 # hot\" is not a number";
    QTest::newRow("min equals max") << QByteArray("[A]\nmin=25\nmax=25\n") << "limits.ini: [A] min 25 is not below max 25";
    // min is checked against max after the whole section, so their order in the file does not
    // matter.
    QTest::newRow("min above max") << QByteArray("[A]\nmax=25\nmin=30\n") << "limits.ini: [A] min 30 is not below max 25";
    QTest::newRow("hold without a limit") << QByteArray("[A]\nhold_ms=500\n") << "limits.ini: [A] hold_ms without min or max";
    QTest::newRow("negative hold") << QByteArray("[A]\nmax=25\nhold_ms=-1\n")
                                   << "limits.ini: [A] hold_ms \"-1\" is not a whole number from 0 to 86400000";
    QTest::newRow("decimal hold") << QByteArray("[A]\nmax=25\nhold_ms=0.5\n")
                                  << "limits.ini: [A] hold_ms \"0.5\" is not a whole number from 0 to 86400000";
    QTest::newRow("hold beyond a day") << QByteArray("[A]\nmax=25\nhold_ms=86400001\n")
                                       << "limits.ini: [A] hold_ms \"86400001\" is not a whole number from 0 to 86400000";
    QTest::newRow("stale without a limit") << QByteArray("[A]\nstale_ms=500\n") << "limits.ini: [A] stale_ms without min or max";
    // When both times lack a limit, hold_ms is the one reported, even though stale_ms comes first.
    QTest::newRow("hold and stale without a limit") << QByteArray("[A]\nstale_ms=500\nhold_ms=100\n")
                                                    << "limits.ini: [A] hold_ms without min or max";
    // Stale times start at 100 ms, while hold times may be 0.
    QTest::newRow("stale below 100 ms") << QByteArray("[A]\nmax=25\nstale_ms=99\n")
                                        << "limits.ini: [A] stale_ms \"99\" is not a whole number from 100 to 86400000";
    QTest::newRow("decimal stale") << QByteArray("[RPM]\nmax=9000\nstale_ms=150.5\n")
                                   << "limits.ini: [RPM] stale_ms \"150.5\" is not a whole number from 100 to 86400000";
    QTest::newRow("stale beyond a day") << QByteArray("[C]\nmax=90\nstale_ms=86400001\n")
                                        << "limits.ini: [C] stale_ms \"86400001\" is not a whole number from 100 to 86400000";
    QTest::newRow("stale given twice") << QByteArray("[C]\nmax=90\nstale_ms=500\nstale_ms=600\n")
                                       << "limits.ini:4: [C] stale_ms given twice";
    // One fault refuses the whole file: the good V and A sections are not kept either.
    QTest::newRow("a fault after good sections") << QByteArray("[V]\nmax=16\n[A]\nmax=25\n[C]\nmax=hot\n")
                                                  << "limits.ini: [C] max \"hot\" is not a number";
    QTest::newRow("key without '='") << QByteArray("[C]\nmax 90\n") << "limits.ini:2: neither [section] nor key=value";
    QTest::newRow("section without ']'") << QByteArray("[C\nmax=90\n") << "limits.ini:1: a section line ends with ']'";
    QTest::newRow("text after a section") << QByteArray("[C] hot\nmax=90\n") << "limits.ini:1: a section line ends with ']'";
    QTest::newRow("'#' comment line") << QByteArray("# hot\n[C]\nmax=90\n") << "limits.ini:1: comments start with ';' in this file";
    QTest::newRow("'#' before a key") << QByteArray("[C]\n#max=90\n") << "limits.ini:2: comments start with ';' in this file";
    QTest::newRow("key given twice") << QByteArray("[C]\nmax=90\nmax=80\n") << "limits.ini:3: [C] max given twice";
    QTest::newRow("key given twice in two sections")
        << QByteArray("[C]\nmax=90\n[A]\nmax=25\n[C]\nmax=80\n") << "limits.ini:6: [C] max given twice";
}

void TestSafetyLimits::wrongFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    WriteTestFile(kFile, text);
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    QCOMPARE(load.Message, "Limits not in force: " + error);
    QCOMPARE(load.Status, TLimitsStatus::NotInForce);
    QVERIFY(!load.Limits.Any());
    // the same file read again is refused again
    QCOMPARE(LoadSafetyLimits(kFile).Message, load.Message);
}

void TestSafetyLimits::missingFile()
{
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    QCOMPARE(load.Status, TLimitsStatus::NoFile);
    QCOMPARE(load.Message, QString("No limits: limits.ini not found"));
    QVERIFY(!load.Limits.Any());
}

void TestSafetyLimits::unreadableFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("a folder") << "folder" << "limits.ini: cannot be read: is a folder";
    // The run of x alone is kMaxLimitsFileSize bytes, so the file is larger than the limit
    // whatever the other 13 bytes are.
    QTest::newRow("too large") << "large" << "limits.ini: cannot be read: larger than 65536 bytes";
    QTest::newRow("no permission") << "permission" << "limits.ini: cannot be read: Permission denied";
}

void TestSafetyLimits::unreadableFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    if (fault == "folder")
        QVERIFY(QDir().mkdir(kFile));
    if (fault == "large")
        WriteTestFile(kFile, "[C]\nmax=90\n;" + QByteArray(kMaxLimitsFileSize, 'x') + "\n");
    const bool asNobody = fault == "permission";
    if (asNobody) {
        // the folder open to all, the file to nobody
        WriteTestFile(kFile, "[C]\nmax=90\n");
        // Mode 0 on the file, and mode 0705 on the folder: an ordinary user can reach the file but
        // cannot open it, so the open fails with "Permission denied".
        QVERIFY(QFile::setPermissions(kFile, QFileDevice::Permissions()));
        QVERIFY(QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    }
    // root reads anything: read as nobody meanwhile (this changes nothing for others)
    const uid_t oldFsuid = asNobody ? setfsuid(65534) : 0;
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    if (asNobody)
        setfsuid(oldFsuid);
    QCOMPARE(load.Message, "Limits not in force: " + error);
    QCOMPARE(load.Status, TLimitsStatus::NotInForce);
    QVERIFY(!load.Limits.Any());
}

void TestSafetyLimits::changedFileReadAgain()
{
    // a change of the same size with the same time stamp, as a save within one millisecond
    // leaves it, is read: nothing of the last load is kept
    WriteTestFile(kFile, "[C]\nmax=90\n");
    // "90" and "80" have the same length, so with the old time stamp put back the file looks
    // unchanged by size and time, and only reading it shows the change.
    const QDateTime stamp = QFileInfo(kFile).lastModified();
    QCOMPARE(LoadSafetyLimits(kFile).Limits.Channels[chC].Max, std::optional<double>(90));

    WriteTestFile(kFile, "[C]\nmax=80\n");
    QFile file(kFile);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(LoadSafetyLimits(kFile).Limits.Channels[chC].Max, std::optional<double>(80));

    // The same trick with a faulty value: the refusal proves the text was read again, not served
    // from the earlier load.
    WriteTestFile(kFile, "[C]\nmax=8o\n");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(LoadSafetyLimits(kFile).Status, TLimitsStatus::NotInForce);
}

void TestSafetyLimits::savedReadsBack_data()
{
    QTest::addColumn<TSafetyLimits>("saved");
    QTest::newRow("none") << TSafetyLimits();
    QTest::newRow("one max") << limits(chC, limit({}, 90));
    QTest::newRow("every channel")
        << limits(chV, limit(10.5, 16.8, 0), limits(chA, limit(-1, {}, 250), limits(chR, limit({}, 12000, kMaxHoldMs), limits(chC, limit(-20, 90)))));
    QTest::newRow("stale times") << limits(chA, limit({}, 25, 0, kMinStaleMs), limits(chC, limit(-20, 90, 500, kMaxStaleMs)));
    // 0.1 + 0.2, 1e21, -1e-5 and 1/3 only compare equal after a round trip if they are written at
    // full precision. The loader refuses exponents ("1e4"), so the saver must also write them
    // without one.
    QTest::newRow("numbers that print long")
        << limits(chV, limit(0.1 + 0.2, 1e21), limits(chA, limit(-1e-5, 1.0 / 3.0)));
}

void TestSafetyLimits::savedReadsBack()
{
    QFETCH(TSafetyLimits, saved);
    QString why;
    QVERIFY2(SaveSafetyLimits(kFile, saved, &why), qPrintable(why));
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    QCOMPARE(load.Status, TLimitsStatus::InForce);
    QCOMPARE(SafetyLimitsSummary(load.Limits), SafetyLimitsSummary(saved));
    QVERIFY(load.Limits == saved);
}

void TestSafetyLimits::savedText()
{
    // Channel C gets a max, and V gets both limits with a hold of 0 and a stale time of 250.
    TSafetyLimits l = limits(chC, limit({}, 90), limits(chV, limit(10.5, 16.8, 0, 250)));
    l.Channels[chA].HoldMs = 100;   // without a limit: not written
    l.Channels[chA].StaleMs = 300;
    l.Channels[chC].StaleMs = kDefaultStaleMs;   // the default: not written
    QString why;
    QVERIFY(SaveSafetyLimits(kFile, l, &why));
    // Sections appear in channel order with a blank line between them. hold_ms is written for
    // every limited channel, even at its default of 500, but stale_ms only when it is not the
    // default. A has no limit, so nothing of it is written.
    QCOMPARE(ReadTestFile(kFile), QByteArray("[V]\nmin=10.5\nmax=16.8\nhold_ms=0\nstale_ms=250\n\n[C]\nmax=90\nhold_ms=500\n"));
    // Hidden files are listed too, so no temporary or backup file may be left beside the saved
    // one.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{kFile});
}

void TestSafetyLimits::savedIntoTheFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<TSafetyLimits>("saved");
    QTest::addColumn<QByteArray>("after");

    TSafetyLimits timesAlone = limits(chC, limit({}, 80));
    timesAlone.Channels[chA].HoldMs = 100;   // without a limit: not written, and no reason to
    timesAlone.Channels[chA].StaleMs = 300;  // write the file afresh
    QTest::newRow("comments kept, times without a limit left out")
        << QByteArray("; bench 3\r\n[C]\r\nmax=90\r\n") << timesAlone << QByteArray("; bench 3\r\n[C]\r\nmax=80\r\n");
    // The value is replaced with its spacing and trailing comment kept, and the unknown section is
    // turned into ';' comment lines so that the file loads again.
    QTest::newRow("a wrong file mended in place")
        << QByteArray("[C]\nmax = 9o ; hot\n[X]\nmax=1\n") << limits(chC, limit({}, 80))
        << QByteArray("[C]\nmax = 80 ; hot\n;[X]\n;max=1\n");
    QTest::newRow("an empty file") << QByteArray("") << limits(chC, limit({}, 80)) << QByteArray("[C]\nmax=80\nhold_ms=500\n");
    // A file too large to read is replaced with fresh text rather than edited.
    QTest::newRow("a file too large to read is written afresh")
        << "[C]\nmax=90\n;" + QByteArray(kMaxLimitsFileSize, 'x') + "\n" << limits(chC, limit({}, 80))
        << QByteArray("[C]\nmax=80\nhold_ms=500\n");
}

// A file that is there gets the limits in its own text; one that cannot be read is replaced,
// as the reason it showed said.
void TestSafetyLimits::savedIntoTheFile()
{
    QFETCH(QByteArray, before);
    QFETCH(TSafetyLimits, saved);
    QFETCH(QByteArray, after);
    WriteTestFile(kFile, before);
    QString why;
    QVERIFY2(SaveSafetyLimits(kFile, saved, &why), qPrintable(why));
    QCOMPARE(ReadTestFile(kFile), after);
    QCOMPARE(LoadSafetyLimits(kFile).Status, TLimitsStatus::InForce);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{kFile});
}

void TestSafetyLimits::saveRefusesWrongLimits_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<TSafetyLimits>("wrong");
    QTest::addColumn<QString>("error");
    QTest::newRow("min equals max") << limits(chA, limit(25, 25)) << "[A] min 25 is not below max 25";
    QTest::newRow("min above max") << limits(chR, limit(3000, 1000)) << "[RPM] min 3000 is not below max 1000";
    // A NaN is printed as "nan" in the message.
    QTest::newRow("NaN") << limits(chV, limit(nan, 16)) << "[V] min nan is not a number";
    QTest::newRow("infinity") << limits(chC, limit({}, std::numeric_limits<double>::infinity())) << "[C] max inf is not a number";
    QTest::newRow("negative hold") << limits(chC, limit({}, 90, -1)) << "[C] hold_ms -1 is not from 0 to 86400000";
    QTest::newRow("stale below 100 ms") << limits(chC, limit({}, 90, 500, 99)) << "[C] stale_ms 99 is not from 100 to 86400000";
    QTest::newRow("stale beyond a day") << limits(chV, limit(1, {}, 500, kMaxHoldMs + 1))
                                        << "[V] stale_ms 86400001 is not from 100 to 86400000";
    // The stale range is checked even on a channel with no min or max, so 0 is refused there.
    QTest::newRow("stale of a channel without a limit") << limits(chA, limit({}, {}, 500, 0))
                                                        << "[A] stale_ms 0 is not from 100 to 86400000";
}

void TestSafetyLimits::saveRefusesWrongLimits()
{
    QFETCH(TSafetyLimits, wrong);
    QFETCH(QString, error);
    // The same message comes from the check alone and from the refused save, without the file name
    // that load messages carry.
    QCOMPARE(CheckSafetyLimits(wrong), error);
    WriteTestFile(kFile, "[C]\nmax=90\n");
    QString why;
    QVERIFY(!SaveSafetyLimits(kFile, wrong, &why));
    QCOMPARE(why, error);
    // A refused save leaves the existing file byte for byte as it was.
    QCOMPARE(ReadTestFile(kFile), QByteArray("[C]\nmax=90\n"));
}

void TestSafetyLimits::saveFailsWithReason()
{
    QString why;
    // The folder "gone" does not exist, so the reason is the system's own error text.
    QVERIFY(!SaveSafetyLimits("gone/limits.ini", limits(chC, limit({}, 90)), &why));
    QCOMPARE(why, QString("No such file or directory"));
}

QTEST_GUILESS_MAIN(TestSafetyLimits)
#include "tst_safetylimits.moc"
