// Throttle profiles: a recording's setpoint column or a seconds,setpoint CSV read into the points
// a profile step replays, every wrong line named; and a program that loads its profile from
// beside itself, refused whole when the profile is wrong.
#include "programs/ProfileFile.h"
#include "Fixtures.h"

#include <QFile>
#include <QtTest>

namespace {

using TPoints = QVector<TProfilePoint>;

// Writes each point as "microseconds:set-point", separated by spaces. No points gives an empty
// string, which is what every refused row expects.
QString pointsText(const TPoints &points)
{
    QStringList texts;
    for (const TProfilePoint &p : points)
        texts << QStringLiteral("%1:%2").arg(p.Us).arg(p.SetPoint);
    return texts.join(u' ');
}

// Succeeds only if the file opens and every byte is written.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void programLoadsItsProfile();
};

void TestProfileFile::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("points");   // "us:setpoint ..."
    QTest::addColumn<QString>("error");

    // A recording's header: setpoint is the seventh column, and elapsed_s gives the seconds.
    const QString header = "time,elapsed_s,V,A,RPM,C,setpoint,event,line\n";
    // Seconds become whole microseconds, so 1.5 s is stored as 1500000.
    QTest::newRow("two columns with a header") << "seconds,setpoint\n0,20\n1.5,30\n3,30\n"
                                               << "0:20 1500000:30 3000000:30" << "";
    QTest::newRow("two columns without a header") << "0,20\n2,25\n" << "0:20 2000000:25" << "";
    // Rows with an empty setpoint are dropped, and the first set-point row, at 1.25 s, becomes
    // time 0. Then 2.25 s gives 1000000 and the last row, at 4.25 s, gives 3000000. Quoted fields
    // containing commas and doubled quotes must not shift the columns.
    QTest::newRow("a recording: rows before the first byte left out, from the first set-point")
        << header + "t,0,12,1,600,20,,start,\nt,0.5,12,1,600,20,,,\"V12,A1\"\nt,1.25,12,1,600,20,40,setpoint,\n"
                    "t,1.5,12,1,600,20,40,,\"R600\"\"x\"\nt,2.25,12,1,600,20,45,setpoint,\nt,4.25,12,1,600,20,45,,\n"
        << "0:40 1000000:45 3000000:45" << "";
    QTest::newRow("the last change at the end") << "0,20\n1,30\n" << "0:20 1000000:30" << "";
    QTest::newRow("CR LF and blank lines") << "seconds,setpoint\r\n\r\n0,20\r\n1,21\r\n" << "0:20 1000000:21" << "";
    QTest::newRow("no set-point column") << "seconds,throttle\n0,20\n" << ""
                                         << "line 1: no setpoint column beside elapsed_s or seconds";
    QTest::newRow("set-point out of range") << "0,20\n1,100\n" << "" << "line 2: set-point \"100\" is out of range 1 to 99";
    QTest::newRow("decimal set-point") << "seconds,setpoint\n0,20.5\n" << "" << "line 2: set-point \"20.5\" is not a whole number";
    QTest::newRow("time word") << "seconds,setpoint\n0,20\nsoon,30\n" << "" << "line 3: seconds \"soon\" is not a number from 0";
    QTest::newRow("negative time") << "-1,20\n1,30\n" << "" << "line 1: seconds \"-1\" is not a number from 0";
    QTest::newRow("time going back") << "0,20\n2,30\n1,40\n" << "" << "line 3: seconds 1 go back (before 2)";
    // A single point has no length, so it is refused even though its value is valid.
    QTest::newRow("one row lasts no time") << "0,20\n" << "" << "it lasts no time";
    QTest::newRow("a recording without a byte sent") << header + "t,0,12,1,600,20,,start,\n" << "" << "no set-point in it";
    QTest::newRow("longer than a day") << "0,20\n86401,30\n" << "" << "line 2: the profile lasts more than 86400 s";
}

void TestProfileFile::reads()
{
    QFETCH(QString, text);
    QFETCH(QString, points);
    QFETCH(QString, error);
    TPoints read;
    // An empty string means the text was read. A refused text must leave the output with no
    // points.
    QCOMPARE(ReadProfileText(text, &read), error);
    QCOMPARE(pointsText(read), points);
}

void TestProfileFile::programLoadsItsProfile()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir().mkpath("programs/flights"));
    QVERIFY(writeFile("programs/flights/f.csv", "seconds,setpoint\n10,20\n12,30\n14,30\n"));
    // The profile path is taken relative to the program file's folder, so it resolves to
    // programs/flights/f.csv.
    QVERIFY(writeFile("programs/p.txt", "hold 5 1\nprofile flights/f.csv 2\n"));
    const TProgramParse parse = LoadProgram("programs/p.txt");
    QCOMPARE(parse.Error, QString());
    const TBenchStep &step = parse.Program.Steps[1];
    // The profile's times are shifted to start at 0: 10 s, 12 s and 14 s become 0, 2 s and 4 s.
    // The speed factor does not change the points.
    QCOMPARE(pointsText(step.Profile), QString("0:20 2000000:30 4000000:30"));
    QCOMPARE(step.Seconds, 2.0);   // 4 s at speed 2
    // The step's set-point is that of the first point.
    QCOMPARE(step.SetPoint, 20);
    QCOMPARE(CheckProgram(parse.Program), QString());

    QVERIFY(writeFile("programs/q.txt", "hold 5 1\n\nprofile flights/none.csv\n"));
    const TProgramParse missing = LoadProgram("programs/q.txt");
    QVERIFY(!missing.Ok);
    // Only the start of the message is compared, because the system's reason for the failed read
    // follows it.
    QVERIFY2(missing.Error.startsWith("programs/q.txt:3: profile flights/none.csv: cannot be read: "), qPrintable(missing.Error));

    QVERIFY(writeFile("programs/flights/g.csv", "0,20\n1,120\n"));
    QVERIFY(writeFile("programs/r.txt", "profile flights/g.csv\n"));
    // A wrong line in a profile is reported behind the program file's location and the profile's
    // path.
    QCOMPARE(LoadProgram("programs/r.txt").Error,
             QString("programs/r.txt:1: profile flights/g.csv: line 2: set-point \"120\" is out of range 1 to 99"));

    QVERIFY(writeFile("programs/s.txt", "max-setpoint 25\nprofile flights/f.csv\n"));
    // max-setpoint is checked against every profile point. The 30 in f.csv is above 25, and the
    // fault names the program's line, not the CSV's.
    QCOMPARE(LoadProgram("programs/s.txt").Error, QString("programs/s.txt:2: set-point 30 is above max-setpoint 25"));
}

// Runs with only a core application object; no widgets are used.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
