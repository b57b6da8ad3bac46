// What a watcher does with untrusted bytes from the broker: anything that is not exactly a
// message of the contract is refused whole, with its reason word for word; and the time texts
// of recordings read back to their instant.
#include "mqtt/MessageReader.h"
#include "mqtt/MessageText.h"

#include <QtTest>

// TRejection is a data column read with QFETCH, which needs it declared as a metatype.
Q_DECLARE_METATYPE(TRejection)

namespace {

// The time member as recordings write it, with milliseconds and a numeric offset; it is spliced
// into status and event payloads.
const QByteArray kTime = R"("time":"2026-12-12T15:19:30.651+01:00")";
// One well-formed readings line with a time, elapsed seconds and a single RPM reading; the size
// rows repeat it.
const QByteArray kLine = R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"RPM":600})";

QByteArray linesOf(const QByteArray &lines)
{
    // Wraps comma-separated line objects into a readings payload for bench "b", the same bench as
    // the topics below.
    return R"({"bench":"b","lines":[)" + lines + "]}";
}

QByteArray eventWith(const QByteArray &members)
{
    // Builds an events payload with bench, time and elapsed_s already set; members are the rest,
    // given without a leading comma.
    return R"({"bench":"b",)" + kTime + R"(,"elapsed_s":1,)" + members + "}";
}

QByteArray stepsOf(const QByteArray &step)
{
    // One step with command "hold 20 30" and set-point 20; step goes in just before the closing
    // brace, so it must start with a comma or be empty.
    return R"({"bench":"b","steps":[{"step":1,"command":"hold 20 30","setpoint":20,"start":"2026-12-12T16:23:48.435+00:00","duration_s":30)"
           + step + "}]}";
}

} // namespace

class TestMessageReader : public QObject
{
    Q_OBJECT

private slots:
    void refused_data();
    void refused();
    void accepted_data();
    void accepted();
    void timeText_data();
    void timeText();
};

void TestMessageReader::refused_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<TRejection>("rejection");
    QTest::addColumn<QString>("why");
    // The topics have the form rotavolt/<bench>/<kind> with bench b, matching the "bench" of each
    // payload meant to pass the topic check.
    const QByteArray status = "rotavolt/b/status", readings = "rotavolt/b/readings", events = "rotavolt/b/events",
                     steps = "rotavolt/b/steps";
    // An online status without its closing brace, so a row can append one more member and the
    // brace, or edit a member first.
    const QByteArray online = R"({"bench":"b","state":"online",)" + kTime + R"(,"port_open":true,"simulation":false,"limits_in_force":true)";

    QTest::newRow("another root") << QByteArray("other/b/status") << QByteArray("{}") << TRejection::Topic
                                  << "topic: not a topic of a bench";
    // setpoint is not one of the four kinds a bench publishes, so it is refused on the topic
    // alone.
    QTest::newRow("a command topic") << QByteArray("rotavolt/b/setpoint") << QByteArray("{}") << TRejection::Topic
                                     << "topic: not a topic of a bench";
    // One byte over kMaxMessageBytes is refused for size; the expected text gives the limit as
    // 1048576 bytes.
    QTest::newRow("huge") << status << QByteArray(kMaxMessageBytes + 1, ' ') << TRejection::Size
                          << "size: more than 1048576 bytes";
    QTest::newRow("not JSON") << status << QByteArray("online") << TRejection::NotJson << "not JSON: no JSON object";
    QTest::newRow("empty") << status << QByteArray() << TRejection::NotJson << "not JSON: no JSON object";
    QTest::newRow("an array") << readings << QByteArray("[1,2]") << TRejection::NotJson << "not JSON: no JSON object";
    // Binary bytes, an empty payload, an array and a bare word all get the same NotJson text,
    // because only a JSON object is read.
    QTest::newRow("binary") << status << QByteArray("\x00\xFF\xFE{", 4) << TRejection::NotJson << "not JSON: no JSON object";
    // online ends in "limits_in_force":true with no brace; dropping three bytes leaves ":t", which
    // is no JSON at all.
    QTest::newRow("cut short") << status << online.left(online.size() - 3) << TRejection::NotJson
                               << "not JSON: no JSON object";
    // NaN is no JSON number, so this fails as JSON and not as a bad reading.
    QTest::newRow("NaN") << readings << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"V":NaN})")
                         << TRejection::NotJson << "not JSON: no JSON object";
    // 5000 nested arrays are refused with the same text as any payload that is not an object.
    QTest::newRow("deeply nested") << status << QByteArray(5000, '[') + QByteArray(5000, ']') << TRejection::NotJson
                                   << "not JSON: no JSON object";
    QTest::newRow("no bench") << status << QByteArray(R"({"state":"offline"})") << TRejection::Missing
                              << "missing field: bench is missing";
    // The bench in the payload must equal the one in the topic; b2 under rotavolt/b is refused.
    QTest::newRow("another bench") << status << QByteArray(R"({"bench":"b2","state":"offline"})")
                                   << TRejection::OtherBench << "other bench: the message names another bench than its topic";
    QTest::newRow("bench not a text") << status << QByteArray(R"({"bench":7,"state":"offline"})") << TRejection::Value
                                      << "bad value: bench is not a text";
    QTest::newRow("unknown state") << status << QByteArray(R"({"bench":"b","state":"throttle 99"})")
                                   << TRejection::Value << "bad value: state is neither online nor offline";
    // An offline status may carry only bench, state and, as the accepted rows show, time; any
    // other member is refused by name.
    QTest::newRow("offline with more") << status << QByteArray(R"({"bench":"b","state":"offline","port":"COM1"})")
                                       << TRejection::Unknown << "unknown field: port is not part of the message";
    QTest::newRow("online with a command") << status << online + R"(,"setpoint":99})" << TRejection::Unknown
                                           << "unknown field: setpoint is not part of the message";
    // time is required on an online status, while an offline one may leave it out.
    QTest::newRow("online without time")
        << status << QByteArray(R"({"bench":"b","state":"online","port_open":true,"simulation":false,"limits_in_force":true})")
        << TRejection::Missing << "missing field: time is missing";
    // Replacing true with "yes" keeps the JSON valid, so the refusal comes from the type of
    // port_open.
    QTest::newRow("online, port_open a text") << status << QByteArray(online).replace("\"port_open\":true", "\"port_open\":\"yes\"") + "}"
                                              << TRejection::Value << "bad value: port_open is not true or false";
    // step must be an integer from 1 to 2147483647, the largest 32-bit int; both 0 and 2.5 fall
    // outside.
    QTest::newRow("step 0") << status << online + R"(,"step":0})" << TRejection::Value
                            << "bad value: step is not a whole number from 1 to 2147483647";
    QTest::newRow("step 2.5") << status << online + R"(,"step":2.5})" << TRejection::Value
                              << "bad value: step is not a whole number from 1 to 2147483647";
    QTest::newRow("a bad time") << status << QByteArray(online).replace("15:19:30", "25:19:30") + "}" << TRejection::Value
                                << "bad value: time is not a time";

    QTest::newRow("no lines") << readings << QByteArray(R"({"bench":"b"})") << TRejection::Missing
                              << "missing field: lines is missing";
    // An empty lines list is refused, while an empty steps list is accepted in "no steps".
    QTest::newRow("empty lines") << readings << linesOf("") << TRejection::Value << "bad value: lines is not a list of lines";
    QTest::newRow("lines not a list") << readings << QByteArray(R"({"bench":"b","lines":{}})") << TRejection::Value
                                      << "bad value: lines is not a list of lines";
    QByteArray many;
    for (int i = 0; i <= kMaxLinesPerMessage; ++i)
        many += (i ? "," : "") + kLine;
    // The loop above runs kMaxLinesPerMessage + 1 times, one line over the limit of 100 in the
    // text.
    QTest::newRow("101 lines") << readings << linesOf(many) << TRejection::Size << "size: more than 100 lines";
    // Field paths give the index in the list, so the second element is lines[1].
    QTest::newRow("a line not an object") << readings << linesOf(kLine + ",3") << TRejection::Value
                                          << "bad value: lines[1] is not a line";
    QTest::newRow("a line without time") << readings << linesOf(R"({"elapsed_s":1})") << TRejection::Missing
                                         << "missing field: lines[0].time is missing";
    QTest::newRow("a reading as text") << readings << linesOf(kLine + R"(,{"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"V":"12"})")
                                       << TRejection::Value << "bad value: lines[1].V is not a number";
    // 1e999 does not fit a double, so the payload fails as JSON before any value check.
    QTest::newRow("a reading beyond a double")
        << readings << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"V":1e999})") << TRejection::NotJson
        << "not JSON: no JSON object";
    QTest::newRow("an unknown channel") << readings << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"P":5})")
                                        << TRejection::Unknown << "unknown field: lines[0].P is not part of the message";
    // setpoint must be a whole number from 1 to 99; 100 is one above the top.
    QTest::newRow("set-point 100") << readings << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"setpoint":100})")
                                   << TRejection::Value << "bad value: lines[0].setpoint is not a whole number from 1 to 99";
    // 1e300 is a valid double, but outside the range accepted for elapsed_s.
    QTest::newRow("elapsed beyond reason")
        << readings << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1e300})") << TRejection::Value
        << "bad value: lines[0].elapsed_s is out of range";

    QTest::newRow("event without detail") << events << eventWith(R"("event":"start")") << TRejection::Missing
                                          << "missing field: detail is missing";
    QTest::newRow("no event of a recording") << events << eventWith(R"("event":"throttle","detail":"")")
                                             << TRejection::Value << "bad value: event \"throttle\" is no event of a recording";
    // An empty event name is refused like any unknown one.
    QTest::newRow("the empty event of a line") << events << eventWith(R"("event":"","detail":"")") << TRejection::Value
                                               << "bad value: event \"\" is no event of a recording";
    QTest::newRow("event with extra") << events << eventWith(R"("event":"stop","detail":"","by":"x")")
                                      << TRejection::Unknown << "unknown field: by is not part of the message";

    QTest::newRow("steps not a list") << steps << QByteArray(R"({"bench":"b","steps":5})") << TRejection::Value
                                      << "bad value: steps is not a list of steps";
    // The escaped \n becomes a line break inside the command, making two program lines, which is
    // not a single step.
    QTest::newRow("a step of no program") << steps << stepsOf("").replace("hold 20 30", "hold 20 30\\nfinal 99")
                                          << TRejection::Value << "bad value: steps[0].command is no step of a program";
    // A command is accepted only as it is written canonically: a doubled space or 30.0 for 30 is
    // refused though the meaning is the same.
    QTest::newRow("a step written otherwise") << steps << stepsOf("").replace("hold 20 30", "hold  20 30.0")
                                              << TRejection::Value << "bad value: steps[0].command is no step of a program";
    // The set-point must equal the number in the command, 20 in "hold 20 30".
    QTest::newRow("a set-point not the command's") << steps << stepsOf("").replace("\"setpoint\":20", "\"setpoint\":21")
                                                   << TRejection::Value << "bad value: steps[0].setpoint is not the command's";
    QTest::newRow("an unknown ending") << steps << stepsOf(R"(,"ended":"exploded")") << TRejection::Value
                                       << "bad value: steps[0].ended is no way a step ends";
    QTest::newRow("a step with extra") << steps << stepsOf(R"(,"V_median":3)") << TRejection::Unknown
                                       << "unknown field: steps[0].V_median is not part of the message";
}

void TestMessageReader::refused()
{
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, payload);
    QFETCH(TRejection, rejection);
    QFETCH(QString, why);
    const TMessageRead read = ReadBenchMessage(topic, payload);
    QCOMPARE(read.Rejection, rejection);
    QCOMPARE(read.Why, why);
    // A refused message leaves both lists empty, so no part of it gets through.
    QVERIFY(read.Message.Lines.isEmpty());
    QVERIFY(read.Message.Steps.Steps.isEmpty());
}

void TestMessageReader::accepted_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("payload");
    // Member order and white space do not matter; only which members there are and their values.
    QTest::newRow("keys in another order") << QByteArray("rotavolt/b/status")
                                           << QByteArray(R"({"state":"offline","bench":"b"})");
    QTest::newRow("spaces and line breaks") << QByteArray("rotavolt/b/status")
                                            << QByteArray("{ \"bench\" : \"b\",\n \"state\" : \"offline\" }\n");
    QTest::newRow("offline with its time")
        << QByteArray("rotavolt/b/status") << QByteArray(R"({"bench":"b","state":"offline",)" + kTime + "}");
    // Exactly kMaxLinesPerMessage lines pass; one more is refused above.
    QTest::newRow("100 lines") << QByteArray("rotavolt/b/readings") << [] {
        QByteArray lines;
        for (int i = 0; i < kMaxLinesPerMessage; ++i)
            lines += (i ? "," : "") + kLine;
        return linesOf(lines);
    }();
    // 4e1 reads as 40, a whole number from 1 to 99, so exponent notation passes.
    QTest::newRow("a whole number written with an exponent")
        << QByteArray("rotavolt/b/readings") << linesOf(R"({"time":"2026-12-12T15:19:30.651+01:00","elapsed_s":1,"setpoint":4e1})");
    // An empty steps list is accepted, unlike an empty lines list.
    QTest::newRow("no steps") << QByteArray("rotavolt/b/steps") << QByteArray(R"({"bench":"b","steps":[]})");
}

void TestMessageReader::accepted()
{
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, payload);
    const TMessageRead read = ReadBenchMessage(topic, payload);
    // On failure the refusal text is printed with the result.
    QVERIFY2(read.Ok(), qPrintable(read.Why));
}

void TestMessageReader::timeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("epochMs");
    QTest::addColumn<int>("offset");
    // The instant is 14:19:30.651 UTC; the offset comes back in seconds, 3600 for +01:00.
    QTest::newRow("east of UTC") << "2026-12-12T15:19:30.651+01:00" << true << qint64(1797085170651) << 3600;
    // 16:23:48.435 UTC lies 7457784 ms after the row above, that is 2 h 4 min 17.784 s.
    QTest::newRow("UTC") << "2026-12-12T16:23:48.435+00:00" << true << qint64(1797092628435) << 0;
    // −05:30 is −(5·3600 + 30·60) = −19800 s; in UTC this is 2000-01-01T05:29:59.999, which is
    // 946684800000 + 19799999 ms.
    QTest::newRow("half an hour west") << "1999-12-31T23:59:59.999-05:30" << true << qint64(946704599999) << -19800;
    // +14:00 is 50400 s, so the UTC instant falls on the day before, 2024-02-28 at 10:00.
    QTest::newRow("leap day") << "2024-02-29T00:00:00.000+14:00" << true << qint64(1709114400000) << 50400;
    // Instants before 1970 come out negative: one millisecond before the epoch is −1.
    QTest::newRow("before 1970") << "1969-12-31T23:59:59.999+00:00" << true << qint64(-1) << 0;
    QTest::newRow("no leap day") << "2023-02-29T00:00:00.000+00:00" << false << qint64(0) << 0;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    QTest::newRow("century without leap day") << "1900-02-29T00:00:00.000+00:00" << false << qint64(0) << 0;
    QTest::newRow("hour 24") << "2026-12-12T24:00:00.000+00:00" << false << qint64(0) << 0;
    QTest::newRow("second 60") << "2026-12-12T23:59:60.000+00:00" << false << qint64(0) << 0;
    QTest::newRow("month 13") << "2026-13-12T00:00:00.000+00:00" << false << qint64(0) << 0;
    // Only the full form is read, with three digits of milliseconds and a ±HH:MM offset; Z, a
    // missing fraction, offset minutes of 60 and a sign inside a field are all refused.
    QTest::newRow("no milliseconds") << "2026-12-12T15:19:30+01:00" << false << qint64(0) << 0;
    QTest::newRow("Z") << "2026-12-12T15:19:30.651Z" << false << qint64(0) << 0;
    QTest::newRow("offset minutes 60") << "2026-12-12T15:19:30.651+01:60" << false << qint64(0) << 0;
    QTest::newRow("a sign in a field") << "2026-12-12T15:19:30.-51+01:00" << false << qint64(0) << 0;
    // Only ASCII digits count, and the last digit of the fraction here is not one.
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("2026-12-12T15:19:30.65\xD9\xA3+01:00") << false << qint64(0) << 0;
}

void TestMessageReader::timeText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, epochMs);
    QFETCH(int, offset);
    int64_t gotMs = 0;
    int32_t gotOffset = 0;
    // A refused text yields no instant, so only the result flag is compared.
    QCOMPARE(ReadTimeText(text, &gotMs, &gotOffset), ok);
    if (!ok)
        return;
    QCOMPARE(qint64(gotMs), epochMs);
    QCOMPARE(int(gotOffset), offset);
    // and written again as recordings write it
    TTimeText written;
    char buffer[TTimeText::kMaxLength];
    // Write returns a pointer just past the last character it wrote, so the difference is the
    // length; the rewritten text must match the input exactly.
    QCOMPARE(QString::fromLatin1(buffer, written.Write(buffer, gotMs, gotOffset) - buffer), text);
}

QTEST_GUILESS_MAIN(TestMessageReader)
#include "tst_messagereader.moc"
