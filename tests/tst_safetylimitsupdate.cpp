// New limits written into a limits file's own text: a table of files and limits with the text
// expected word for word (comments, order and spacing kept; values changed, keys removed and
// added, sections added and emptied; line ends, a byte-order mark; wrong files mended), and the
// same rows read back by the file's reader to exactly the limits saved.
#include "limits/SafetyLimitsUpdate.h"
#include "Fixtures.h"
#include "LimitsCases.h"

#include <QtTest>

namespace {

const QString kFile = QStringLiteral("limits.ini");

// The demo's file, as a user keeps it.
const QByteArray kDemo("; Safety limits of the bench: the engine must not run hotter than 90 degrees C\n"
                       "; for half a second, nor draw more than 8 A.\n"
                       "[C]\n"
                       "max=90\n"
                       "hold_ms=500\n"
                       "\n"
                       "; amps\n"
                       "[A]\n"
                       "max=8\n");
const TSafetyLimits kDemoLimits = limits(chC, limit({}, 90), limits(chA, limit({}, 8)));

// Takes its argument by value, so replacing in place alters only the copy. Each LF becomes CR LF,
// which assumes the text holds no CR already.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

} // namespace

class TestSafetyLimitsUpdate : public QObject
{
    Q_OBJECT

private slots:
    void updated_data();
    void updated();
    // Both tests share one table, so every row added there is checked for the exact text and for
    // reading back.
    void readsBack_data() { updated_data(); }
    void readsBack();
};

// Each row gives a file, the limits the dialog saves, and the text UpdateSafetyLimitsText must
// return.
void TestSafetyLimitsUpdate::updated_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TSafetyLimits>("saved");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nothing changed: not a byte") << kDemo << kDemoLimits << kDemo;
    // kDemo is copied first because QByteArray::replace edits the array it is called on.
    QTest::newRow("a value changed, comments kept")
        << kDemo << limits(chC, limit({}, 95), kDemoLimits) << QByteArray(kDemo).replace("max=90", "max=95");
    // Values equal to those saved are left in their own spelling: 90.0, 0500 and "8".
    QTest::newRow("a value written otherwise but the same stays as written")
        << QByteArray("[C]\nmax=90.0\nhold_ms=0500\n[A]\nmax=\"8\"\n") << kDemoLimits
        << QByteArray("[C]\nmax=90.0\nhold_ms=0500\n[A]\nmax=\"8\"\n");
    // Only max=8 leaves; min=0.5 and both comments keep their lines.
    QTest::newRow("a key removed, its line only")
        << QByteArray("[A]\n; amps\nmin=0.5\n; the fuse\nmax=8\n\n[C]\nmax=90\n")
        << limits(chA, limit(0.5, {}), limits(chC, limit({}, 90)))
        << QByteArray("[A]\n; amps\nmin=0.5\n; the fuse\n\n[C]\nmax=90\n");
    // In [C], min=-10 and then stale_ms=5000 follow hold_ms=500. hold_ms=500 is already there and
    // unchanged. In [A], hold_ms=250 follows max=8. Both insertions land ahead of the blank line
    // and the "; amps" comment.
    QTest::newRow("keys added after the section's last key, before the next section's comment")
        << kDemo << limits(chC, limit(-10, 90, 500, 5000), limits(chA, limit({}, 8, 250)))
        << QByteArray("; Safety limits of the bench: the engine must not run hotter than 90 degrees C\n"
                      "; for half a second, nor draw more than 8 A.\n"
                      "[C]\nmax=90\nhold_ms=500\nmin=-10\nstale_ms=5000\n"
                      "\n"
                      "; amps\n"
                      "[A]\nmax=8\nhold_ms=250\n");
    QTest::newRow("a key removed and another added: the new one where the old was")
        << QByteArray("[A]\n; amps\nmax=8\n; the fuse\n") << limits(chA, limit(1, {}))
        << QByteArray("[A]\n; amps\nmin=1\n; the fuse\n");
    // limit(1, 8) leaves hold and stale at their defaults of 500 and 2000, so only min=1 is
    // written.
    QTest::newRow("times at their default are not added")
        << QByteArray("[A]\nmax=8\n") << limits(chA, limit(1, 8)) << QByteArray("[A]\nmax=8\nmin=1\n");
    QTest::newRow("a time the file has, set back to its default, is rewritten, not removed")
        << QByteArray("[A]\nmax=8\nhold_ms=100\nstale_ms=300\n") << limits(chA, limit({}, 8))
        << QByteArray("[A]\nmax=8\nhold_ms=500\nstale_ms=2000\n");
    // With no key to follow, max and hold_ms go straight under the header, above the comment.
    QTest::newRow("a key added to a section that has none, below its header")
        << QByteArray("[C]\n; head temperature\n\n[A]\nmax=8\n") << limits(chA, limit({}, 8), limits(chC, limit({}, 90, 100)))
        << QByteArray("[C]\nmax=90\nhold_ms=100\n; head temperature\n\n[A]\nmax=8\n");
    // chR is listed first, yet [V] comes before [RPM], each after a blank line. New sections write
    // hold_ms=500 even at its default.
    QTest::newRow("sections added at the end in channel order")
        << kDemo << limits(chR, limit({}, 12000, 200), limits(chV, limit(11, 15), kDemoLimits))
        << kDemo + QByteArray("\n[V]\nmin=11\nmax=15\nhold_ms=500\n\n[RPM]\nmax=12000\nhold_ms=200\n");
    // The file already ends with a blank line, so none is added before [V].
    QTest::newRow("a section added after a blank line that is there")
        << QByteArray("[C]\nmax=90\n\n") << limits(chV, limit(11, {}, 500, 1000), limits(chC, limit({}, 90)))
        << QByteArray("[C]\nmax=90\n\n[V]\nmin=11\nhold_ms=500\nstale_ms=1000\n");
    QTest::newRow("a section emptied goes with its blank lines, the comment above the next stays")
        << kDemo << limits(chA, limit({}, 8))
        << QByteArray("; Safety limits of the bench: the engine must not run hotter than 90 degrees C\n"
                      "; for half a second, nor draw more than 8 A.\n"
                      "; amps\n"
                      "[A]\n"
                      "max=8\n");
    QTest::newRow("a section emptied goes, the comment above it stays")
        << kDemo << limits(chC, limit({}, 90))
        << QByteArray("; Safety limits of the bench: the engine must not run hotter than 90 degrees C\n"
                      "; for half a second, nor draw more than 8 A.\n"
                      "[C]\nmax=90\nhold_ms=500\n\n; amps\n");
    // An empty TSafetyLimits removes every key; headers stay only because their sections still
    // hold comments.
    QTest::newRow("a section emptied keeps its header while it holds a comment")
        << QByteArray("[C]\n; hot engine\nmax=90\n\n[A]\nmax=8\n; the fuse\n") << TSafetyLimits()
        << QByteArray("[C]\n; hot engine\n\n[A]\n; the fuse\n");
    QTest::newRow("every limit cleared: the comments stay")
        << QByteArray("; none yet\n[C]\nmax=90\n") << TSafetyLimits() << QByteArray("; none yet\n");
    // The expected text is built with LF and converted afterwards, so added lines must come out as
    // CR LF too.
    QTest::newRow("CR LF kept, and new lines end so")
        << crlf(kDemo) << limits(chV, limit(11, {}), limits(chC, limit({}, 95, 500, 4000), limits(chA, limit({}, 8))))
        << crlf(QByteArray(kDemo).replace("max=90\nhold_ms=500\n", "max=95\nhold_ms=500\nstale_ms=4000\n")
                + "\n[V]\nmin=11\nhold_ms=500\n");
    QTest::newRow("a file without comments")
        << QByteArray("[C]\nmax=90\nhold_ms=500\n[A]\nmin=1\nmax=8\n") << limits(chC, limit({}, 80), limits(chA, limit(1, 8)))
        << QByteArray("[C]\nmax=80\nhold_ms=500\n[A]\nmin=1\nmax=8\n");
    // No line end is appended when the value is changed.
    QTest::newRow("the last line without its line end")
        << QByteArray("[C]\nmax=90") << limits(chC, limit({}, 80)) << QByteArray("[C]\nmax=80");
    // Here a line end is supplied before the blank line that opens the new section.
    QTest::newRow("a section added after a last line without its line end")
        << QByteArray("[C]\nmax=90") << limits(chA, limit({}, 8), limits(chC, limit({}, 90)))
        << QByteArray("[C]\nmax=90\n\n[A]\nmax=8\nhold_ms=500\n");
    QTest::newRow("a byte-order mark kept")
        << QByteArray("\xef\xbb\xbf[C]\nmax=90\n") << limits(chC, limit({}, 80)) << QByteArray("\xef\xbb\xbf[C]\nmax=80\n");
    QTest::newRow("a byte-order mark kept when the first section goes")
        << QByteArray("\xef\xbb\xbf[C]\nmax=90\n[A]\nmax=8\n") << limits(chA, limit({}, 8))
        << QByteArray("\xef\xbb\xbf[A]\nmax=8\n");
    // Only the value's characters change; leading spaces, tabs and the trailing comment stay where
    // they were.
    QTest::newRow("unusual spacing and a comment after the value")
        << QByteArray("  [C]  \n  max = 90   ; hot\nhold_ms\t=\t500\n") << limits(chC, limit({}, 92.5, 0))
        << QByteArray("  [C]  \n  max = 92.5   ; hot\nhold_ms\t=\t0\n");
    // The value is placed before the ';' with no space added, giving "max= 90; not yet".
    QTest::newRow("a comment in a value's place")
        << QByteArray("[C]\nmax= ; not yet\n") << limits(chC, limit({}, 90)) << QByteArray("[C]\nmax= 90; not yet\n");
    QTest::newRow("comments and text in another encoding kept")
        << QByteArray("; 90 \xb0" "C\n[C]\nmax=90\n") << limits(chC, limit({}, 85)) << QByteArray("; 90 \xb0" "C\n[C]\nmax=85\n");
    // The second [C] is the last one, so min and stale_ms are appended there.
    QTest::newRow("a channel in two sections: keys added to the last")
        << QByteArray("[C]\nmax=90\n[A]\nmax=8\n[C]\nhold_ms=100\n") << limits(chA, limit({}, 8), limits(chC, limit(5, 90, 100, 500)))
        << QByteArray("[C]\nmax=90\n[A]\nmax=8\n[C]\nhold_ms=100\nmin=5\nstale_ms=500\n");
    QTest::newRow("an empty file gets the writer's text")
        << QByteArray() << limits(chC, limit({}, 90), limits(chV, limit(11, {}))) << QByteArray("[V]\nmin=11\nhold_ms=500\n\n[C]\nmax=90\nhold_ms=500\n");

    // files the reader refuses, as the dialog saves them once mended
    QTest::newRow("a wrong value mended in place")
        << QByteArray("[C]\nmax = 9o ; hot\n") << limits(chC, limit({}, 90)) << QByteArray("[C]\nmax = 90 ; hot\n");
    // The earlier line is kept but turned into a comment by a leading ';'.
    QTest::newRow("a key given twice: the last line holds it, the earlier becomes a comment")
        << QByteArray("[C]\nmax=90\nhold_ms=0\nmax=80\n") << limits(chC, limit({}, 80, 0))
        << QByteArray("[C]\n;max=90\nhold_ms=0\nmax=80\n");
    QTest::newRow("a key given twice in two sections")
        << QByteArray("[C]\nmax=90\n[A]\nmax=8\n[C]\nmax=80\n") << limits(chA, limit({}, 8), limits(chC, limit({}, 75)))
        << QByteArray("[C]\n;max=90\n[A]\nmax=8\n[C]\nmax=75\n");
    QTest::newRow("'#' comments become ';' comments")
        << QByteArray("# bench 3\n[C]\n  #max=95\nmax=90\n") << limits(chC, limit({}, 90))
        << QByteArray("; bench 3\n[C]\n  ;max=95\nmax=90\n");
    // A key before any section, a line without '=', a key in another case and the unknown [X] with
    // its keys are all commented out. Since Max=90 is not counted as max, max=90 is added at the
    // end of [C].
    QTest::newRow("lines that cannot be placed become comments")
        << QByteArray("max=1\n[C]\nmax 90\nMax=90\nmin=1\n[X]\nmax=1\n\n; x\n[A]\nmax=8\n")
        << limits(chA, limit({}, 8), limits(chC, limit(1, 90)))
        << QByteArray(";max=1\n[C]\n;max 90\n;Max=90\nmin=1\nmax=90\n;[X]\n;max=1\n\n; x\n[A]\nmax=8\n");
    // Text after a header's ']' moves to its own comment line below the mended header.
    QTest::newRow("section lines mended, what followed kept as a comment")
        << QByteArray("[C\nmax=90\n[ A ] amps\nmax=8\n[RPM] ; revs\nmax=9000\n")
        << limits(chR, limit({}, 9000), limits(chA, limit({}, 8), limits(chC, limit({}, 90))))
        << QByteArray("[C]\nmax=90\n[A]\n; amps\nmax=8\n[RPM]\n; revs\nmax=9000\n");
    // [A] has times but neither min nor max, so it goes entirely, together with its blank line.
    QTest::newRow("times without a limit go")
        << QByteArray("[A]\nhold_ms=100\nstale_ms=50\n\n[C]\nmax=90\n") << limits(chC, limit({}, 90))
        << QByteArray("[C]\nmax=90\n");
    // hold_ms=-1 becomes 0, and stale_ms takes the saved value of 100.
    QTest::newRow("a wrong time mended")
        << QByteArray("[RPM]\nmax=9000\nstale_ms=50\nhold_ms=-1\n") << limits(chR, limit({}, 9000, 0, 100))
        << QByteArray("[RPM]\nmax=9000\nstale_ms=100\nhold_ms=0\n");
}

void TestSafetyLimitsUpdate::updated()
{
    QFETCH(QByteArray, file);
    QFETCH(TSafetyLimits, saved);
    QFETCH(QByteArray, expected);
    // The text is compared byte for byte, so any change in spacing or line ends fails.
    QCOMPARE(UpdateSafetyLimitsText(file, saved), expected);
}

// Whatever the file held, the reader takes exactly the limits saved from what was written.
void TestSafetyLimitsUpdate::readsBack()
{
    QFETCH(QByteArray, file);
    QFETCH(TSafetyLimits, saved);
    // The check stops the test here if the folder could not be made, before any file is written.
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WriteTestFile(kFile, UpdateSafetyLimitsText(file, saved));
    const TLimitsLoad load = LoadSafetyLimits(kFile);
    // The message is the fixed prefix with the file name, followed by the summary of the saved
    // limits.
    QCOMPARE(load.Message, QStringLiteral("Limits in force from limits.ini: ") + SafetyLimitsSummary(saved));
    QVERIFY(load.Limits == saved);
}

// Starts a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSafetyLimitsUpdate)
#include "tst_safetylimitsupdate.moc"
