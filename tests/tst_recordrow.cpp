// A recording's rows as CSV text: the header, every field of both framings' lines and of the
// events, the escaping of raw lines, and times in any zone, all with a decimal comma in the
// process's locale.
#include "recording/RecordRow.h"
#include "CsvReader.h"
#include "LocaleFixture.h"

#include <QDateTime>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Which channels a row carries.
constexpr int fV = 1, fA = 2, fR = 4, fC = 8, fAll = fV | fA | fR | fC;
// A quiet NaN used to mark ignored readings.
const double NaN = std::nan("");

// Converts a UTC calendar time to epoch milliseconds.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// 12:00 UTC, a base instant for the zone cases.
const qint64 kNoon = utcMs(2026, 12, 11, 12, 0, 0, 0);

// Line views the bytes of line without copying, so line must outlive the row. The other fields
// keep their defaults.
TRecordRow makeRow(qint64 epochMs, int offset, const QByteArray &line)
{
    TRecordRow row;
    row.EpochMs = epochMs;
    row.UtcOffsetSeconds = offset;
    row.Line = std::string_view(line.constData(), size_t(line.size()));
    return row;
}

// Each call uses a new formatter, so no state is kept between rows. oneFormatterFollowsTheClock
// compares a shared formatter against it.
QByteArray format(const TRecordRow &row)
{
    TRowFormatter formatter;
    QByteArray out;
    formatter.Append(out, row);
    return out;
}

} // namespace

class TestRecordRow : public QObject
{
    Q_OBJECT

private slots:
    // The locale is entered once and applies to every case below.
    void initTestCase();
    void header();
    void rows_data();
    void rows();
    void eventNames_data();
    void eventNames();
    void everyByteReadsBack();
    void numbersReadBack_data();
    void numbersReadBack();
    void oneFormatterFollowsTheClock();
    void appendsAfterWhatIsThere();

private:
    // Held for the whole test object, so the decimal comma is in force in every case.
    GermanLocale m_locale;
};

void TestRecordRow::initTestCase()
{
    // every case below runs with a decimal comma in the process's locale
    QVERIFY2(m_locale.enter(), "cannot compile the de_DE locale (Debian package: locales)");
}

void TestRecordRow::header()
{
    // The header, byte for byte.
    QCOMPARE(QByteArray(kRecordingHeader), QByteArray("time,elapsed_s,V,A,RPM,C,setpoint,event,line\n"));
    // Columns 2 to 5 follow the Channels table, in its order.
    for (int ch = 0; ch < kChannelCount; ++ch)
        QVERIFY(QByteArray(kRecordingHeader).split(',').at(2 + ch) == Channels[ch].Name);
}

void TestRecordRow::rows_data()
{
    QTest::addColumn<qint64>("epochMs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("setpoint");
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    const qint64 at = utcMs(2026, 12, 11, 18, 2, 3, 123);
    const QList<double> none{0, 0, 0, 0};
    const QList<double> bench{12.3, 4.56, 1800, 25.1};
    // Event None is a data line. Its event column is empty.
    const int line = int(TRecordEvent::None);

    // lines of both framings
    QTest::newRow("multi-field line")
        << at << 3600 << qint64(1234567) << bench << fAll << 42 << line << QByteArray("V00123A00456R01800C00251")
        << QByteArray("2026-12-11T19:02:03.123+01:00,1234.567,12.3,4.56,1800,25.1,42,,V00123A00456R01800C00251\n");
    QTest::newRow("single-packet V line")
        << at << 3600 << qint64(5) << QList<double>{12.3, 0, 0, 0} << fV << 42 << line << QByteArray("V00123")
        << QByteArray("2026-12-11T19:02:03.123+01:00,0.005,12.3,,,,42,,V00123\n");
    // A negative reading keeps a decimal point even though the locale uses a comma.
    QTest::newRow("single-packet C line")
        << at << 3600 << qint64(0) << QList<double>{0, 0, 0, -2.5} << fC << 42 << line << QByteArray("C-0025")
        << QByteArray("2026-12-11T19:02:03.123+01:00,0.000,,,,-2.5,42,,C-0025\n");
    QTest::newRow("line without readings, a P packet")
        << at << 3600 << qint64(60000) << none << 0 << 42 << line << QByteArray("P1234")
        << QByteArray("2026-12-11T19:02:03.123+01:00,60.000,,,,,42,,P1234\n");
    // A reading that is not present is empty, even though a value of 4.56 is given for it.
    QTest::newRow("amps missing from a multi-field line")
        << at << 3600 << qint64(1) << bench << (fAll & ~fA) << 42 << line << QByteArray("V00123R01800C00251")
        << QByteArray("2026-12-11T19:02:03.123+01:00,0.001,12.3,,1800,25.1,42,,V00123R01800C00251\n");
    // A NaN reading that is present is written as an empty field.
    QTest::newRow("ignored NaN reading is empty")
        << at << 3600 << qint64(1) << QList<double>{NaN, 4.56, NaN, 25.1} << fAll << 42 << line << QByteArray("Vnan  A00456Rnan  C00251")
        << QByteArray("2026-12-11T19:02:03.123+01:00,0.001,,4.56,,25.1,42,,Vnan  A00456Rnan  C00251\n");

    // numbers exactly as the registers hold them
    QTest::newRow("scaled reading keeps every digit")
        << at << 0 << qint64(0) << QList<double>{7 * 0.1, 456 * 0.01, 1.0 / 3, 100.0} << fAll << 0 << line << QByteArray()
        << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,0.7000000000000001,4.5600000000000005,0.3333333333333333,100,,,\n");
    // DBL_MAX is printed as a number, and -0.0 keeps its sign.
    QTest::newRow("infinite readings as the registers keep them")
        << at << 0 << qint64(0) << QList<double>{DBL_MAX, -DBL_MAX, 0.0, -0.0} << fAll << 0 << line << QByteArray()
        << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,1.7976931348623157e+308,-1.7976931348623157e+308,0,-0,,,\n");
    // Exponents keep at least two digits and a sign: 1e-05 and 1e+21.
    QTest::newRow("tiny and huge readings")
        << at << 0 << qint64(0) << QList<double>{1e-05, 0.001, 1e21, 5e-324} << fAll << 0 << line << QByteArray()
        << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,1e-05,0.001,1e+21,5e-324,,,\n");

    // set-point column
    QTest::newRow("set-point 1") << at << 0 << qint64(0) << none << 0 << 1 << line << QByteArray("x")
                                 << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,1,,x\n");
    QTest::newRow("set-point 99") << at << 0 << qint64(0) << none << 0 << 99 << line << QByteArray("x")
                                  << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,99,,x\n");
    QTest::newRow("before the first set-point") << at << 0 << qint64(0) << none << 0 << kNoSetPoint << line << QByteArray("x")
                                                << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,x\n");
    // 100 and, in other rows, 0 give an empty set-point.
    QTest::newRow("byte never sent: 100") << at << 0 << qint64(0) << none << 0 << 100 << line << QByteArray("x")
                                          << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,x\n");

    // events
    const QByteArray config = "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";
    // An event row has its name in the event column and its detail in the line column. kNoSetPoint
    // gives an empty set-point.
    QTest::newRow("start row") << at << 3600 << qint64(0) << none << 0 << kNoSetPoint << int(TRecordEvent::Start) << config
                               << "2026-12-11T19:02:03.123+01:00,0.000,,,,,,start," + config + "\n";
    QTest::newRow("config row") << at << 3600 << qint64(2500) << none << 0 << 7 << int(TRecordEvent::Config) << config
                                << "2026-12-11T19:02:03.123+01:00,2.500,,,,,7,config," + config + "\n";
    QTest::newRow("setpoint row") << at << 3600 << qint64(2500) << none << 0 << 55 << int(TRecordEvent::Setpoint) << QByteArray()
                                  << QByteArray("2026-12-11T19:02:03.123+01:00,2.500,,,,,55,setpoint,\n");

    // raw lines: escaped to ASCII, then quoted when needed
    QTest::newRow("comma") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("V1,A2")
                           << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,\"V1,A2\"\n");
    // Quotes inside the field are doubled.
    QTest::newRow("double quotes") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("say \"hi\"")
                                   << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,\"say \"\"hi\"\"\"\n");
    // A backslash becomes \x5C, so a literal "\x41" in the data cannot be read as an escape.
    QTest::newRow("backslash") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("a\\x41")
                               << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,a\\x5Cx41\n");
    // Each byte above 127 becomes \x followed by two upper-case hex digits.
    QTest::newRow("bytes above 127") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("25\xC2\xB0" "C \xFF")
                                     << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,25\\xC2\\xB0C \\xFF\n");
    // The explicit length 10 takes in the \x01, and the appended '\0' puts a NUL in the data.
    // Control bytes, including the newline, are escaped, so the row stays on one line.
    QTest::newRow("control bytes and DEL") << at << 0 << qint64(0) << none << 0 << 0 << line
                                           << QByteArray("a\tb\nc\rd\x7F" "e\x01", 10) + '\0'
                                           << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,a\\x09b\\x0Ac\\x0Dd\\x7Fe\\x01\\x00\n");
    // Escaping comes first, then quoting: the backslash is \x5C inside the quotes and the quote is
    // doubled.
    QTest::newRow("all at once") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("x,\"\\\xE9")
                                 << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,\"x,\"\"\\x5C\\xE9\"\n");
    // Leading and trailing spaces are kept, and they need no quotes.
    QTest::newRow("spaces only") << at << 0 << qint64(0) << none << 0 << 0 << line << QByteArray("  ")
                                 << QByteArray("2026-12-11T18:02:03.123+00:00,0.000,,,,,,,  \n");

    // zones and dates
    QTest::newRow("UTC") << kNoon << 0 << qint64(0) << none << 0 << 0 << line << QByteArray()
                         << QByteArray("2026-12-11T12:00:00.000+00:00,0.000,,,,,,,\n");
    QTest::newRow("negative offset") << kNoon << -5 * 3600 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                     << QByteArray("2026-12-11T07:00:00.000-05:00,0.000,,,,,,,\n");
    QTest::newRow("half-hour offset") << kNoon << 5 * 3600 + 1800 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                      << QByteArray("2026-12-11T17:30:00.000+05:30,0.000,,,,,,,\n");
    QTest::newRow("negative half-hour offset") << kNoon << -(3 * 3600 + 1800) << qint64(0) << none << 0 << 0 << line << QByteArray()
                                               << QByteArray("2026-12-11T08:30:00.000-03:30,0.000,,,,,,,\n");
    QTest::newRow("quarter-hour offset") << kNoon << 5 * 3600 + 2700 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                         << QByteArray("2026-12-11T17:45:00.000+05:45,0.000,,,,,,,\n");
    QTest::newRow("offset under an hour west") << kNoon << -1800 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                               << QByteArray("2026-12-11T11:30:00.000-00:30,0.000,,,,,,,\n");
    // The local time moves to the next day: 23:30 UTC at +1h is 00:30 on 12 December.
    QTest::newRow("offset carries past midnight") << utcMs(2026, 12, 11, 23, 30, 0, 1) << 3600 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                                  << QByteArray("2026-12-12T00:30:00.001+01:00,0.000,,,,,,,\n");
    QTest::newRow("offset goes back before midnight") << utcMs(2026, 12, 11, 0, 15, 0, 0) << -5 * 3600 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                                      << QByteArray("2026-12-10T19:15:00.000-05:00,0.000,,,,,,,\n");
    QTest::newRow("last millisecond of a year") << utcMs(2026, 12, 31, 23, 59, 59, 999) << 0 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                                << QByteArray("2026-12-31T23:59:59.999+00:00,0.000,,,,,,,\n");
    QTest::newRow("midnight of new year") << utcMs(2026, 12, 31, 23, 0, 0, 0) << 3600 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                          << QByteArray("2027-01-01T00:00:00.000+01:00,0.000,,,,,,,\n");
    QTest::newRow("leap day") << utcMs(2028, 2, 29, 23, 59, 0, 0) << 0 << qint64(0) << none << 0 << 0 << line << QByteArray()
                              << QByteArray("2028-02-29T23:59:00.000+00:00,0.000,,,,,,,\n");
    // 2100 is not a leap year, so 23:00 UTC on 28 February at +2h is 1 March.
    QTest::newRow("no leap day in 2100") << utcMs(2100, 2, 28, 23, 0, 0, 0) << 7200 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                         << QByteArray("2100-03-01T01:00:00.000+02:00,0.000,,,,,,,\n");
    // One millisecond before the epoch is shown as the last millisecond of 1969.
    QTest::newRow("before 1970") << qint64(-1) << 0 << qint64(0) << none << 0 << 0 << line << QByteArray()
                                 << QByteArray("1969-12-31T23:59:59.999+00:00,0.000,,,,,,,\n");
}

void TestRecordRow::rows()
{
    QFETCH(qint64, epochMs);
    QFETCH(int, offset);
    QFETCH(qint64, elapsedMs);
    QFETCH(QList<double>, values);
    QFETCH(int, present);
    QFETCH(int, setpoint);
    QFETCH(int, event);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    TRecordRow row = makeRow(epochMs, offset, line);
    row.ElapsedMs = elapsedMs;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        row.Values.Value[ch] = values[ch];
        // Bit ch of present marks channel ch: fV is bit 0, through fC at bit 3.
        row.Values.Present[ch] = (present & (1 << ch)) != 0;
    }
    row.Setpoint = setpoint;
    row.Event = TRecordEvent(event);
    const QByteArray text = format(row);
    QCOMPARE(text, expected);
    // MaxRowLength, given the raw line's length, must be at least the length of the row produced.
    QVERIFY(qsizetype(TRowFormatter::MaxRowLength(size_t(line.size()))) >= text.size());
}

void TestRecordRow::eventNames_data()
{
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("line") << int(TRecordEvent::None) << QByteArray();
    QTest::newRow("start") << int(TRecordEvent::Start) << QByteArray("start");
    QTest::newRow("stop") << int(TRecordEvent::Stop) << QByteArray("stop");
    QTest::newRow("setpoint") << int(TRecordEvent::Setpoint) << QByteArray("setpoint");
    QTest::newRow("config") << int(TRecordEvent::Config) << QByteArray("config");
    QTest::newRow("device-lost") << int(TRecordEvent::DeviceLost) << QByteArray("device-lost");
    QTest::newRow("device-back") << int(TRecordEvent::DeviceBack) << QByteArray("device-back");
    QTest::newRow("simulation-on") << int(TRecordEvent::SimulationOn) << QByteArray("simulation-on");
    QTest::newRow("simulation-off") << int(TRecordEvent::SimulationOff) << QByteArray("simulation-off");
    QTest::newRow("step") << int(TRecordEvent::Step) << QByteArray("step");
    QTest::newRow("limit") << int(TRecordEvent::Limit) << QByteArray("limit");
}

void TestRecordRow::eventNames()
{
    QFETCH(int, event);
    QFETCH(QByteArray, name);
    // A detail with spaces and a colon, which needs no quoting.
    const QByteArray detail = "step 3 of 5: 40 for 10 s";
    TRecordRow row = makeRow(kNoon, 0, detail);
    row.Event = TRecordEvent(event);
    bool ok = false;
    const QList<CsvRow> rows = ReadCsv(format(row), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    // Every event row has the nine header fields. None leaves the event column empty.
    QCOMPARE(rows[0].size(), 9);
    QCOMPARE(rows[0][7], name);
    QCOMPARE(rows[0][8], detail);
}

void TestRecordRow::everyByteReadsBack()
{
    // every byte value, and the escape's own spelling, which must not be taken for an escape
    QByteArray line;
    for (int b = 0; b < 256; ++b)
        line += char(b);
    // Adds the escape's own spelling, a doubled backslash, a comma and quotes. These must come
    // back as plain bytes, not as what they would spell.
    line += "\\x41\\\\,\"\"";
    const QByteArray text = format(makeRow(kNoon, 0, line));
    // The row holds only printable ASCII and the closing newline.
    for (const char c : text)
        QVERIFY2((c >= 0x20 && c <= 0x7E) || c == '\n', qPrintable(QString::number(uchar(c))));
    // Exactly one newline, so the raw newline byte was escaped.
    QCOMPARE(text.count('\n'), 1);
    bool ok = false;
    const QList<CsvRow> rows = ReadCsv(text, &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].size(), 9);
    // Unescape must give back all 256 bytes and the tail, in order.
    QCOMPARE(Unescape(rows[0][8], &ok), line);
    QVERIFY(ok);
}

void TestRecordRow::numbersReadBack_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("0.1 scaled") << 7 * 0.1;
    QTest::newRow("0.01 scaled") << 456 * 0.01;
    QTest::newRow("third") << 1.0 / 3;
    QTest::newRow("negative") << -273.15;
    QTest::newRow("largest") << DBL_MAX;
    QTest::newRow("smallest normal") << DBL_MIN;
    QTest::newRow("smallest subnormal") << 5e-324;
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
    QTest::newRow("negative zero") << -0.0;
}

void TestRecordRow::numbersReadBack()
{
    QFETCH(double, value);
    TRecordRow row = makeRow(kNoon, 0, QByteArray());
    row.Values.Value[chR] = value;
    row.Values.Present[chR] = true;
    // Field 4 is the RPM column, where the value was put.
    const QByteArray field = ReadCsv(format(row))[0][4];
    // read as a script would, in the C locale
    bool ok = false;
    // The C locale reads a decimal point. A comma from the German locale would fail here.
    const double back = QLocale::c().toDouble(QString::fromLatin1(field), &ok);
    QVERIFY2(ok, field.constData());
    // Compares the bits, so that -0 and 0 are told apart.
    QVERIFY2(std::memcmp(&back, &value, sizeof value) == 0, field.constData());
    // and it is as short as any text that reads back (Qt's own drops the sign of -0)
    if (value != 0)
        QVERIFY2(field.size() <= QByteArray::number(value, 'g', QLocale::FloatingPointShortest).size(), field.constData());
}

void TestRecordRow::oneFormatterFollowsTheClock()
{
    // the text of a second is kept: a row in another second, or with another offset within the
    // same second (a zone change), must not reuse it
    const qint64 base = utcMs(2026, 3, 29, 0, 59, 59, 0);
    // The stamps include a change of offset within the same second (base + 1000 at 7200 and then
    // 3600), steps back in time, a day earlier, and negative epochs. -1000 and -1001 fall in
    // different seconds.
    const struct { qint64 ms; int offset; } stamps[] = {
        {base + 998, 3600},  {base + 999, 3600},  {base + 1000, 7200}, {base + 1000, 3600},
        {base + 1500, 7200}, {base + 500, 7200},  {base - 86400000, 7200}, {base + 999, 3600},
        {-1, 0},             {-1000, 0},          {-1001, 0},
    };
    TRowFormatter shared;
    QByteArray all;
    QByteArray expected;
    for (const auto &s : stamps) {
        const TRecordRow row = makeRow(s.ms, s.offset, QByteArray());
        shared.Append(all, row);
        // Each row is also formatted alone, as the reference for the shared formatter.
        expected += format(row);
    }
    QCOMPARE(all, expected);
    // base + 1000 is 01:00:00 UTC: at +2 it is 03:00, and at +1 it is 02:00.
    QVERIFY(expected.contains("2026-03-29T03:00:00.000+02:00"));
    QVERIFY(expected.contains("2026-03-29T02:00:00.000+01:00"));
    // -1001 ms is 23:59:58.999 on the last day of 1969, one second before -1.
    QVERIFY(expected.contains("1969-12-31T23:59:58.999+00:00"));
}

void TestRecordRow::appendsAfterWhatIsThere()
{
    // The header is already there, and Append must add after it, not replace it.
    QByteArray out = kRecordingHeader;
    // The header and eight rows of about 330 bytes fit in 4096, so no append needs more room.
    out.reserve(4096);
    const char *const storage = out.constData();
    TRowFormatter formatter;
    const QByteArray line(300, 'x');
    for (int i = 0; i < 8; ++i)
        formatter.Append(out, makeRow(kNoon + i, 0, line));
    // The buffer's address must not change while the reserved capacity lasts.
    QVERIFY(out.constData() == storage);   // no reallocation while the capacity lasts
    const QList<CsvRow> rows = ReadCsv(out);
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows[0], QByteArray(kRecordingHeader).trimmed().split(','));
    // Row 8 is the last one, at kNoon + 7 ms.
    QCOMPARE(rows[8][0], QByteArray("2026-12-11T12:00:00.007+00:00"));
    QCOMPARE(rows[8][8], line);
}

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestRecordRow)
#include "tst_recordrow.moc"
