// Rows of files under review, one line at a time: what the recorder writes, what a spreadsheet
// makes of it, and what cannot be read and why.
#include "review/ReviewRow.h"

#include <QDateTime>
#include <QtTest>

#include <cmath>

class TestReviewRow : public QObject
{
    Q_OBJECT

private slots:
    void recordingRow_data();
    void recordingRow();
    void savedDataRow_data();
    void savedDataRow();
    void times_data();
    void times();
    void detailEscapes_data();
    void detailEscapes();
};

namespace {
// A time field in the recorder's form: milliseconds and an offset one hour east of UTC.
const QByteArray kTime = "2026-12-12T15:19:30.651+01:00";
} // namespace

void TestReviewRow::recordingRow_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("fault");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("values");   // "V A RPM C", "-" where not carried
    // 0 where the row carries no set-point.
    QTest::addColumn<int>("setpoint");
    // The row's event; TRecordEvent::None marks a plain line.
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("detail");

    const int none = int(TRowFault::None);
    // A row without an event is a plain line, hence the name.
    const int line = int(TRecordEvent::None);
    // Nine fields: time, elapsed, V, A, RPM, C, set-point, event and detail. A value keeps every
    // digit it was written with, and a line's detail is the device's bytes.
    QTest::newRow("a line of every channel") << kTime + ",0.008,12.4,1.3900000000000001,600,22,,,V00124A00139R00600C00220"
                                             << none << 0.008 << "12.4 1.3900000000000001 600 22" << 0 << line
                                             << QByteArray("V00124A00139R00600C00220");
    // Only A is present, with set-point 40; the other channels are absent rather than zero.
    QTest::newRow("a single packet") << kTime + ",1.5,,1.39,,,40,,A00139" << none << 1.5 << "- 1.39 - -" << 40 << line
                                     << QByteArray("A00139");
    // A line may carry no readings at all; its detail is kept however it reads.
    QTest::newRow("a line without readings") << kTime + ",2,,,,,99,,xyz" << none << 2.0 << "- - - -" << 99 << line
                                             << QByteArray("xyz");
    // Exponents, negative zero, the largest double and negative values are all readings.
    QTest::newRow("an exponent") << kTime + ",3,1e-05,-0,1.7976931348623157e+308,-273.15,,," << none << 3.0
                                 << "1e-05 -0 1.7976931348623157e+308 -273.15" << 0 << line << QByteArray();
    // Quotes let the detail hold a comma and are dropped from it.
    QTest::newRow("start, its detail quoted") << kTime + ",0.000,,,,,,start,\"COM1 19200 8N1, multi-field\"" << none
                                              << 0.0 << "- - - -" << 0 << int(TRecordEvent::Start)
                                              << QByteArray("COM1 19200 8N1, multi-field");
    // A doubled quote inside quotes becomes one quote in the detail.
    QTest::newRow("doubled quotes") << kTime + ",1,,,,,,limit,\"C \"\"91\"\"\"" << none << 1.0 << "- - - -" << 0
                                    << int(TRecordEvent::Limit) << QByteArray("C \"91\"");
    // A CR left before the line end is dropped, so the detail is empty.
    QTest::newRow("a carriage return before the line end") << kTime + ",1,,,,,40,setpoint,\r" << none << 1.0
                                                           << "- - - -" << 40 << int(TRecordEvent::Setpoint)
                                                           << QByteArray();
    // Quoted fields read as unquoted ones, and an empty quoted field is absent.
    QTest::newRow("every field quoted, as a spreadsheet may") << "\"" + kTime + "\",\"1\",\"12\",\"\",\"\",\"\",\"\",\"\",\"\""
                                                              << none << 1.0 << "12 - - -" << 0 << line << QByteArray();
    // Control bytes in a line's detail are kept as they are; a NUL in an event's detail is refused
    // below.
    QTest::newRow("the device's bytes in a line are not read") << kTime + ",1,12,,,,,,V\x01\x02" << none << 1.0
                                                                << "12 - - -" << 0 << line << QByteArray("V\x01\x02");

    const auto bad = [](TRowFault f) { return int(f); };
    // Eight fields or ten are refused as a wrong field count.
    QTest::newRow("eight fields") << kTime + ",1,12,1,600,22,40," << bad(TRowFault::FieldCount) << 0.0 << "" << 0 << 0
                                  << QByteArray();
    QTest::newRow("ten fields") << kTime + ",1,12,1,600,22,40,,V,A" << bad(TRowFault::FieldCount) << 0.0 << "" << 0
                                << 0 << QByteArray();
    // A quote that never closes, or text after a closing quote, is a quoting fault.
    QTest::newRow("a quote left open") << kTime + ",1,,,,,,config,\"COM1" << bad(TRowFault::Quoting) << 0.0 << ""
                                       << 0 << 0 << QByteArray();
    QTest::newRow("text after a closing quote") << kTime + ",\"1\"x,,,,,,," << bad(TRowFault::Quoting) << 0.0 << ""
                                                << 0 << 0 << QByteArray();
    // A time that is no date, or a date that does not exist, is a time fault.
    QTest::newRow("no date") << QByteArray("yesterday,1,,,,,,,") << bad(TRowFault::Time) << 0.0 << "" << 0 << 0
                             << QByteArray();
    QTest::newRow("the 30th of February") << QByteArray("2026-02-30T10:00:00.000+01:00,1,,,,,,,")
                                          << bad(TRowFault::Time) << 0.0 << "" << 0 << 0 << QByteArray();
    QTest::newRow("elapsed not a number") << kTime + ",1.2.3,,,,,,," << bad(TRowFault::Elapsed) << 0.0 << "" << 0 << 0
                                          << QByteArray();
    // Elapsed must be a finite number.
    QTest::newRow("elapsed infinite") << kTime + ",inf,,,,,,," << bad(TRowFault::Elapsed) << 0.0 << "" << 0 << 0
                                      << QByteArray();
    // The quotes keep the field count right, so the comma fails only as a value.
    QTest::newRow("a decimal comma") << kTime + ",1,\"12,4\",,,,,," << bad(TRowFault::Value) << 0.0 << "" << 0 << 0
                                     << QByteArray();
    // An absent reading is an empty field, so nan, like a leading space, is a value fault.
    QTest::newRow("a reading of nan") << kTime + ",1,nan,,,,,," << bad(TRowFault::Value) << 0.0 << "" << 0 << 0
                                      << QByteArray();
    QTest::newRow("a space before a reading") << kTime + ",1, 12,,,,,," << bad(TRowFault::Value) << 0.0 << "" << 0
                                              << 0 << QByteArray();
    // The set-point must be a whole number; 0 and 100 are refused, while 40 and 99 are accepted
    // above.
    QTest::newRow("set-point 0") << kTime + ",1,,,,,0,," << bad(TRowFault::Setpoint) << 0.0 << "" << 0 << 0
                                 << QByteArray();
    QTest::newRow("set-point 100") << kTime + ",1,,,,,100,," << bad(TRowFault::Setpoint) << 0.0 << "" << 0 << 0
                                   << QByteArray();
    QTest::newRow("set-point 4.5") << kTime + ",1,,,,,4.5,," << bad(TRowFault::Setpoint) << 0.0 << "" << 0 << 0
                                   << QByteArray();
    QTest::newRow("an event the recorder never writes") << kTime + ",1,,,,,,reboot," << bad(TRowFault::Event) << 0.0
                                                        << "" << 0 << 0 << QByteArray();
    // The length 18 is given because the text holds a NUL, which a C string would end at.
    QTest::newRow("a NUL in an event's detail") << kTime + QByteArray(",1,,,,,,config,a\0b", 18)
                                                << bad(TRowFault::Control) << 0.0 << "" << 0 << 0 << QByteArray();
}

void TestReviewRow::recordingRow()
{
    QFETCH(QByteArray, line);
    QFETCH(int, fault);
    // A fresh reader for each row, so no row's result depends on the one before.
    TRowReader reader;
    TReviewRow row;
    // The view takes the line's size, so embedded NULs reach the reader.
    const TRowFault got = reader.ReadRecordingRow(std::string_view(line.constData(), size_t(line.size())), &row);
    QCOMPARE(int(got), fault);
    // On a fault only its kind is checked; the row's fields are left unexamined.
    if (got != TRowFault::None)
        return;
    QFETCH(double, elapsed);
    QFETCH(QString, values);
    QFETCH(int, setpoint);
    QFETCH(int, event);
    QFETCH(QByteArray, detail);
    QCOMPARE(row.ElapsedSeconds, elapsed);
    const QStringList expected = values.split(u' ');
    for (int ch = 0; ch < kChannelCount; ++ch) {
        // A channel counts as present exactly when the expected text has a number and not -.
        QCOMPARE(row.Present[ch], expected.at(ch) != QStringLiteral("-"));
        if (row.Present[ch])
            QCOMPARE(row.Value[ch], expected.at(ch).toDouble());
    }
    QCOMPARE(row.Setpoint, setpoint);
    QCOMPARE(int(row.Event), event);
    // The detail is compared as bytes, since it need not be text.
    QCOMPARE(QByteArray(row.Detail.data(), qsizetype(row.Detail.size())), detail);
}

void TestReviewRow::savedDataRow_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("values");

    // Saved data have five fields, time and the four channels, with no elapsed, set-point, event
    // or detail.
    QTest::newRow("two channels") << kTime + ",12.4,,600," << int(TRowFault::None) << "12.4 - 600 -";
    // A CR before the line end does not spoil the last reading.
    QTest::newRow("every channel, CR LF") << kTime + ",1,2,3,4\r" << int(TRowFault::None) << "1 2 3 4";
    // A recording's row has too many fields for saved data.
    QTest::newRow("a recording's row") << kTime + ",0.008,12.4,1.39,600,22,,,V" << int(TRowFault::FieldCount) << "";
    QTest::newRow("four fields") << kTime + ",1,2,3" << int(TRowFault::FieldCount) << "";
    QTest::newRow("a word for a reading") << kTime + ",volts,,," << int(TRowFault::Value) << "";
}

void TestReviewRow::savedDataRow()
{
    QFETCH(QByteArray, line);
    QFETCH(int, fault);
    QFETCH(QString, values);
    TRowReader reader;
    TReviewRow row;
    QCOMPARE(int(reader.ReadSavedDataRow(std::string_view(line.constData(), size_t(line.size())), &row)), fault);
    if (fault != int(TRowFault::None))
        return;
    const QStringList expected = values.split(u' ');
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QCOMPARE(row.Present[ch], expected.at(ch) != QStringLiteral("-"));
        if (row.Present[ch])
            QCOMPARE(row.Value[ch], expected.at(ch).toDouble());
    }
    // Saved data never carry an event.
    QCOMPARE(row.Event, TRecordEvent::None);
}

void TestReviewRow::times_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<int>("offset");

    // The instant every valid row below is compared against, in UTC.
    const QDateTime utc(QDate(2026, 12, 12), QTime(14, 19, 30, 651), Qt::UTC);
    // The same instant written one hour east, and five hours west below: the epoch value is equal
    // and only the offset differs.
    QTest::newRow("the recorder's") << kTime << true << utc << 3600;
    QTest::newRow("west of UTC") << QByteArray("2026-12-12T09:19:30.651-05:00") << true << utc << -18000;
    QTest::newRow("UTC as Z") << QByteArray("2026-12-12T14:19:30.651Z") << true << utc << 0;
    // Without an offset the time reads as UTC, offset 0; without milliseconds it is 651 ms
    // earlier.
    QTest::newRow("no milliseconds, a space") << QByteArray("2026-12-12 14:19:30") << true << utc.addMSecs(-651) << 0;
    QTest::newRow("a leap day") << QByteArray("2028-02-29T00:00:00.000+00:00") << true
                                << QDateTime(QDate(2028, 2, 29), QTime(0, 0), Qt::UTC) << 0;
    // An instant before the epoch gives negative milliseconds.
    QTest::newRow("before 1970") << QByteArray("1969-12-31T23:59:59.999+00:00") << true
                                 << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC) << 0;
    // A day that does not exist, an hour of 25, a cut time and an empty field are all refused.
    QTest::newRow("29 February of a common year") << QByteArray("2026-02-29T00:00:00.000+00:00") << false
                                                  << QDateTime() << 0;
    QTest::newRow("hour 25") << QByteArray("2026-12-12T25:00:00.000+00:00") << false << QDateTime() << 0;
    // Two digits of milliseconds read .65 as 650 ms, one less than the reference.
    QTest::newRow("two digits of ms") << QByteArray("2026-12-12T14:19:30.65+00:00") << true
                                      << utc.addMSecs(-1) << 0;
    QTest::newRow("cut") << QByteArray("2026-12-12T14:1") << false << QDateTime() << 0;
    QTest::newRow("empty") << QByteArray() << false << QDateTime() << 0;
}

void TestReviewRow::times()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    TRowTime time;
    // ReadRowTime returns whether the text is a valid time and only then is the result checked.
    QCOMPARE(ReadRowTime(std::string_view(text.constData(), size_t(text.size())), &time), valid);
    if (!valid)
        return;
    QFETCH(QDateTime, instant);
    QFETCH(int, offset);
    QCOMPARE(time.EpochMs, instant.toMSecsSinceEpoch());
    QCOMPARE(time.UtcOffsetSeconds, offset);
}

void TestReviewRow::detailEscapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QByteArray("COM1: /dev/pts/5") << QByteArray("COM1: /dev/pts/5");
    // \x followed by two hex digits becomes that byte.
    QTest::newRow("a backslash and a byte") << QByteArray("a\\x5Cb\\x0d") << QByteArray("a\\b\r");
    QTest::newRow("lower-case hex") << QByteArray("\\xe9") << QByteArray("\xE9");
    // A \x not followed by two hex digits stays as written.
    QTest::newRow("no escape") << QByteArray("\\xZZ \\x4") << QByteArray("\\xZZ \\x4");
}

void TestReviewRow::detailEscapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    // UnescapeDetail returns bytes, compared as they are and not as text.
    const std::string out = UnescapeDetail(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), bytes);
}

// The test needs no GUI, so it runs under a core application.
QTEST_GUILESS_MAIN(TestReviewRow)
#include "tst_reviewrow.moc"
