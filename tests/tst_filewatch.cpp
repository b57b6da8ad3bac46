// A file a user edits by hand, watched for changes on disk: written in place, replaced through a
// rename, made, removed; the folder's other files changing tell nothing.
#include "base/FileWatch.h"
#include "Fixtures.h"

#include <QSignalSpy>
#include <QtTest>

class TestFileWatch : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
};

void TestFileWatch::changes_data()
{
    QTest::addColumn<bool>("before");     // the file is there when the watch starts
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("told");
    QTest::newRow("written in place, same size") << true << "in place" << true;
    QTest::newRow("replaced through a rename") << true << "rename" << true;
    QTest::newRow("replaced twice") << true << "rename twice" << true;
    QTest::newRow("made") << false << "in place" << true;
    QTest::newRow("removed") << true << "remove" << true;
    QTest::newRow("another file of the folder") << true << "other" << false;
}

void TestFileWatch::changes()
{
    QFETCH(bool, before);
    QFETCH(QString, change);
    QFETCH(bool, told);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    if (before)
        WriteTestFile("limits.ini", "[C]\nmax=90\n");
    TFileWatch watch(QStringLiteral("limits.ini"));
    QSignalSpy changed(&watch, &TFileWatch::Changed);
    const auto replace = [](const QByteArray &bytes) {
        WriteTestFile("limits.ini.new", bytes);
        QVERIFY(::rename("limits.ini.new", "limits.ini") == 0);
    };
    if (change == "in place") {
        WriteTestFile("limits.ini", "[C]\nmax=80\n");
    } else if (change == "rename") {
        replace("[C]\nmax=80\n");
    } else if (change == "rename twice") {
        replace("[C]\nmax=80\n");
        QTRY_COMPARE(changed.size(), 1);
        replace("[C]\nmax=70\n");   // the watch on the replaced file must have been renewed
        QTRY_COMPARE(changed.size(), 2);
    } else if (change == "remove") {
        QVERIFY(QFile::remove("limits.ini"));
    } else {
        WriteTestFile("Cfg", QByteArray(128, '\0'));
    }
    if (told) {
        QTRY_VERIFY(!changed.isEmpty());
    } else {
        QTest::qWait(3 * TFileWatch::kSettleMs);
        QCOMPARE(changed.size(), 0);
    }
}

QTEST_GUILESS_MAIN(TestFileWatch)
#include "tst_filewatch.moc"
