// The JSON of each topic word for word, as the README's "Many benches" shows it: lines (alone and
// in a batch), every event a recording gets, the status online and offline, the step summaries;
// and every message read back to the values it was made of.
#include "mqtt/MessageReader.h"
#include "mqtt/MessageText.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <limits>

// Q_DECLARE_METATYPE lets these types sit in QTest data columns and come out through QFETCH. The
// vector needs its own declaration because the "lines" column holds a whole batch as one value.
Q_DECLARE_METATYPE(TBenchLine)
Q_DECLARE_METATYPE(TBenchEvent)
Q_DECLARE_METATYPE(TBenchStatus)
Q_DECLARE_METATYPE(QVector<TBenchLine>)

namespace {

constexpr int64_t kEpoch = 1797085170651;   // 2026-12-12T15:19:30.651+01:00
// Offset in seconds given to every line and event here. 3600 s is one hour, which is why every
// expected time string ends in +01:00.
constexpr int32_t kPlusOne = 3600;

// Builds one line at kEpoch + elapsedMs and marks each listed channel present. Channels not listed
// stay absent, and the writer puts out no key for them. The set-point defaults to 0, which the
// rows show is written as no set-point at all.
TBenchLine line(int64_t elapsedMs, std::initializer_list<std::pair<TChannel, double>> readings, int setPoint = 0)
{
    TBenchLine l;
    // Epoch and elapsed move together, so the written time and elapsed_s always share the same
    // base. For example, line(8, …) gives the time …30.659 and elapsed_s 0.008.
    l.EpochMs = kEpoch + elapsedMs;
    l.UtcOffsetSeconds = kPlusOne;
    l.ElapsedMs = elapsedMs;
    for (const auto &[channel, value] : readings) {
        l.Readings.Value[channel] = value;
        l.Readings.Present[channel] = true;
    }
    l.Setpoint = setPoint;
    return l;
}

// Every event uses kEpoch and 2986 ms, so all rows share the same head. Only the kind, set-point
// and detail change from row to row.
TBenchEvent benchEvent(TRecordEvent kind, const QByteArray &detail, int setPoint = 40)
{
    TBenchEvent e;
    e.EpochMs = kEpoch;
    e.UtcOffsetSeconds = kPlusOne;
    e.ElapsedMs = 2986;
    e.Event = kind;
    e.Setpoint = setPoint;
    e.Detail = detail;
    return e;
}

// kEpoch as the writer prints it, with +01:00 from kPlusOne. Rows whose elapsed time is 0 reuse
// it.
const QByteArray kTime = R"("time":"2026-12-12T15:19:30.651+01:00")";

} // namespace

class TestMessageText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void events_data();
    void events();
    void status_data();
    void status();
    void offline();
    void steps();
    void benchNameEscaped();
};

void TestMessageText::initTestCase()
{
    // the steps' start times are written in the local zone, as the steps file's
    qputenv("TZ", "UTC");
    // tzset makes the C library read again the TZ that qputenv just set. Without it, the library
    // could keep the zone it had at start, and the +00:00 step start strings checked in steps()
    // would depend on the machine.
    tzset();
}

void TestMessageText::lines_data()
{
    QTest::addColumn<QVector<TBenchLine>>("lines");
    QTest::addColumn<QByteArray>("json");
    // 139 * 0.01 is not exactly 1.39 as a double. The expected text shows the writer prints enough
    // digits to read back the very same double, so the comparison after the read-back can be
    // exact.
    QTest::newRow("every channel and a set-point")
        << QVector<TBenchLine>{line(8, {{chV, 12.4}, {chA, 139 * 0.01}, {chR, 600}, {chC, 22}}, 40)}
        << QByteArray(R"({"bench":"bench-3","lines":[{"time":"2026-12-12T15:19:30.659+01:00","elapsed_s":0.008,"V":12.4,"A":1.3900000000000001,"RPM":600,"C":22,"setpoint":40}]})");
    // A set-point of 0 writes no "setpoint" key.
    QTest::newRow("rpm alone, no set-point sent yet")
        << QVector<TBenchLine>{line(0, {{chR, 600}})}
        << R"({"bench":"bench-3","lines":[{)" + kTime + R"(,"elapsed_s":0.000,"RPM":600}]})";
    QTest::newRow("no reading at all") << QVector<TBenchLine>{line(0, {}, 1)}
                                       << R"({"bench":"bench-3","lines":[{)" + kTime + R"(,"elapsed_s":0.000,"setpoint":1}]})";
    // Shows the number formats: the sign is kept, and very small numbers and the largest double
    // come out in exponent form.
    QTest::newRow("small, negative and largest numbers")
        << QVector<TBenchLine>{line(0, {{chV, -0.5}, {chA, 1e-05}, {chC, std::numeric_limits<double>::max()}}, 99)}
        << R"({"bench":"bench-3","lines":[{)" + kTime
               + R"(,"elapsed_s":0.000,"V":-0.5,"A":1e-05,"C":1.7976931348623157e+308,"setpoint":99}]})";
    // 100 is left out on writing just like 0, while 1 and 99 in other rows are written.
    QTest::newRow("a set-point out of range is none") << QVector<TBenchLine>{line(0, {{chR, 1}}, 100)}
                                                      << R"({"bench":"bench-3","lines":[{)" + kTime + R"(,"elapsed_s":0.000,"RPM":1}]})";
    // The second line is 1349 ms later: 30.651 + 1.349 = 32.000. The writer carries into the next
    // second and still prints three decimals. Lines stay in the order given.
    QTest::newRow("a batch, oldest first, across a second")
        << QVector<TBenchLine>{line(0, {{chR, 600}}, 20), line(1349, {{chR, 612}}, 20)}
        << R"({"bench":"bench-3","lines":[{)" + kTime
               + R"(,"elapsed_s":0.000,"RPM":600,"setpoint":20},{"time":"2026-12-12T15:19:32.000+01:00","elapsed_s":1.349,"RPM":612,"setpoint":20}]})";
    // 1234567 ms is 20 min 34.567 s. Added to 15:19:30.651 it gives 15:40:05.218, and elapsed_s
    // keeps every millisecond.
    QTest::newRow("long elapsed") << QVector<TBenchLine>{line(1234567, {{chR, 600}})}
                                  << QByteArray(R"({"bench":"bench-3","lines":[{"time":"2026-12-12T15:40:05.218+01:00","elapsed_s":1234.567,"RPM":600}]})");
}

void TestMessageText::lines()
{
    QFETCH(QVector<TBenchLine>, lines);
    QFETCH(QByteArray, json);
    TMessageWriter writer(QStringLiteral("bench-3"));
    // Lines takes a pointer and a count, so a whole batch is written as one message with one
    // "lines" array.
    const QByteArray written = writer.Lines(lines.constData(), int(lines.size()));
    QCOMPARE(written, json);

    // The reader takes the message kind from the topic string. On a rejected payload Ok() is false
    // and Why holds the reason, which QVERIFY2 prints.
    const TMessageRead read = ReadBenchMessage("rotavolt/bench-3/readings", written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    QCOMPARE(read.Message.Topic, TTopic::Readings);
    QCOMPARE(read.Message.Bench, QStringLiteral("bench-3"));
    // The writer leaves out set-points IsSetPoint rejects, so the reader cannot give them back.
    // Each such set-point becomes kNoSetPoint here, and every other field is then compared
    // exactly.
    QVector<TBenchLine> expected = lines;
    for (TBenchLine &l : expected) {
        if (!IsSetPoint(l.Setpoint))
            l.Setpoint = kNoSetPoint;
    }
    QCOMPARE(read.Message.Lines, expected);
}

void TestMessageText::events_data()
{
    QTest::addColumn<TBenchEvent>("event");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("detailRead");   // the detail as a watcher reads it back
    // Common prefix of every expected event. The event name follows "event":, then the optional
    // setpoint and the detail.
    const QByteArray head = R"({"bench":"bench-3",)" + kTime + R"(,"elapsed_s":2.986,"event":)";
    const QByteArray config = "COM1 19200 8N1 multi-field; V x0.1 1 dec; A x0.01 2 dec; RPM x1 0 dec; C x0.1 1 dec";
    // The start row uses set-point 0, so no "setpoint" key appears, while rows with 40 have one.
    // This is the same rule as for lines.
    QTest::newRow("start") << benchEvent(TRecordEvent::Start, config, 0)
                           << head + R"("start","detail":")" + config + R"("})" << config;
    QTest::newRow("stop") << benchEvent(TRecordEvent::Stop, "stopped by the user")
                          << head + R"("stop","setpoint":40,"detail":"stopped by the user"})" << QByteArray("stopped by the user");
    // An empty detail still writes "detail":"", and the reader's value is compared with
    // QByteArray().
    QTest::newRow("setpoint") << benchEvent(TRecordEvent::Setpoint, "") << head + R"("setpoint","setpoint":40,"detail":""})"
                              << QByteArray();
    QTest::newRow("config") << benchEvent(TRecordEvent::Config, config) << head + R"("config","setpoint":40,"detail":")" + config + R"("})"
                            << config;
    // Non-ASCII UTF-8 bytes go out unescaped and read back unchanged.
    QTest::newRow("device-lost, a path in UTF-8")
        << benchEvent(TRecordEvent::DeviceLost, "COM1: /home/j\xC3\xBCrgen/run/COM1 went away")
        << head + "\"device-lost\",\"setpoint\":40,\"detail\":\"COM1: /home/j\xC3\xBCrgen/run/COM1 went away\"}"
        << QByteArray("COM1: /home/j\xC3\xBCrgen/run/COM1 went away");
    QTest::newRow("device-back") << benchEvent(TRecordEvent::DeviceBack, "COM1: /dev/pts/5")
                                 << head + R"("device-back","setpoint":40,"detail":"COM1: /dev/pts/5"})" << QByteArray("COM1: /dev/pts/5");
    QTest::newRow("simulation-on") << benchEvent(TRecordEvent::SimulationOn, "")
                                   << head + R"("simulation-on","setpoint":40,"detail":""})" << QByteArray();
    QTest::newRow("simulation-off") << benchEvent(TRecordEvent::SimulationOff, "")
                                    << head + R"("simulation-off","setpoint":40,"detail":""})" << QByteArray();
    QTest::newRow("step") << benchEvent(TRecordEvent::Step, "step 2: hold 40 30, set-point 40")
                          << head + R"("step","setpoint":40,"detail":"step 2: hold 40 30, set-point 40"})"
                          << QByteArray("step 2: hold 40 30, set-point 40");
    QTest::newRow("limit") << benchEvent(TRecordEvent::Limit, "C 92.5 above max 90", 1)
                           << head + R"("limit","setpoint":1,"detail":"C 92.5 above max 90"})" << QByteArray("C 92.5 above max 90");
    QTest::newRow("quotes, backslash, control characters")
        << benchEvent(TRecordEvent::DeviceLost, "a \"b\" \\ c\x01\n\x7F")
        << head + R"("device-lost","setpoint":40,"detail":"a \"b\" \\ c\u0001\u000a)" + "\x7F\"}"
        << QByteArray("a \"b\" \\ c\x01\n\x7F");
    // Bytes that are not valid UTF-8 are replaced on writing. detailRead holds the replaced bytes,
    // so the reader gives back what was written, not the 15 original bytes.
    QTest::newRow("bytes that are no UTF-8")
        << benchEvent(TRecordEvent::DeviceLost, QByteArray("\xFF x \xC3 \xE2\x82 \xED\xA0\x80 \xC0\xAF", 15))
        << head + "\"device-lost\",\"setpoint\":40,\"detail\":\"\xEF\xBF\xBD x \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
                  "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\"}"
        << QByteArray("\xEF\xBF\xBD x \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                      "\xEF\xBF\xBD\xEF\xBF\xBD");
    QTest::newRow("a NUL") << benchEvent(TRecordEvent::DeviceLost, QByteArray("a\0b", 3))
                           << head + R"("device-lost","setpoint":40,"detail":"a\u0000b"})" << QByteArray("a\0b", 3);
}

void TestMessageText::events()
{
    QFETCH(TBenchEvent, event);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, detailRead);
    TMessageWriter writer(QStringLiteral("bench-3"));
    // Event writes one message per event, unlike Lines, which writes a batch.
    const QByteArray written = writer.Event(event);
    QCOMPARE(written, json);

    const TMessageRead read = ReadBenchMessage("rotavolt/bench-3/events", written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    // Every field of the read-back event must match except Detail, which is compared with what a
    // reader can get back after the writer's escaping and replacement.
    TBenchEvent expected = event;
    expected.Detail = detailRead;
    QCOMPARE(read.Message.Event, expected);
}

void TestMessageText::status_data()
{
    QTest::addColumn<TBenchStatus>("status");
    QTest::addColumn<QByteArray>("json");
    // A default status writes only port_open, simulation and limits_in_force beside bench, state
    // and time. The other keys appear only when set, as the "everything" row shows.
    QTest::newRow("nothing yet") << TBenchStatus()
                                 << R"({"bench":"bench-3","state":"online",)" + kTime
                                        + R"(,"port_open":false,"simulation":false,"limits_in_force":false})";
    TBenchStatus full;
    full.Port = QStringLiteral("COM1");
    full.PortOpen = true;
    full.Simulation = false;
    full.Config = "COM1 19200 8N1 multi-field; V x0.1 1 dec";
    full.Program = QStringLiteral("steps.txt");
    full.Step = 3;
    full.StepCommand = QStringLiteral("hold 60 30");
    full.LimitsInForce = true;
    full.Limits = QStringLiteral("C max 90; A max 25");
    full.Alarm = QStringLiteral("C 92.5 above max 90");
    full.Recording = QStringLiteral("/srv/bench/recordings/rotavolt-20261212-151930.csv");
    // The keys come out in a fixed order: port, port_open, simulation, config, program, step,
    // step_command, limits_in_force, limits, alarm, recording.
    QTest::newRow("everything")
        << full
        << R"({"bench":"bench-3","state":"online",)" + kTime
               + R"(,"port":"COM1","port_open":true,"simulation":false,"config":"COM1 19200 8N1 multi-field; V x0.1 1 dec",)"
                 R"("program":"steps.txt","step":3,"step_command":"hold 60 30","limits_in_force":true,"limits":"C max 90; A max 25",)"
                 R"("alarm":"C 92.5 above max 90","recording":"/srv/bench/recordings/rotavolt-20261212-151930.csv"})";
    TBenchStatus simulated;
    simulated.Port = QStringLiteral("COM1");
    simulated.Simulation = true;
    simulated.LimitsInForce = false;
    // The limits text is written even when LimitsInForce is false.
    simulated.Limits = QStringLiteral("Limits not in force: [A] max 8 cannot act: the A multiplier is 0");
    QTest::newRow("simulation, limits not in force")
        << simulated
        << R"({"bench":"bench-3","state":"online",)" + kTime
               + R"(,"port":"COM1","port_open":false,"simulation":true,"limits_in_force":false,"limits":"Limits not in force: [A] max 8 cannot act: the A multiplier is 0"})";
}

void TestMessageText::status()
{
    QFETCH(TBenchStatus, status);
    QFETCH(QByteArray, json);
    TMessageWriter writer(QStringLiteral("bench-3"));
    // Status takes the time as arguments, since the status struct carries none. The reader gives
    // the time back as EpochMs and UtcOffsetSeconds with HasTime set.
    const QByteArray written = writer.Status(status, kEpoch, kPlusOne);
    QCOMPARE(written, json);

    const TMessageRead read = ReadBenchMessage("rotavolt/bench-3/status", written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    QVERIFY(read.Message.Status.Online);
    QVERIFY(read.Message.Status.HasTime);
    QCOMPARE(read.Message.Status.EpochMs, kEpoch);
    QCOMPARE(read.Message.Status.UtcOffsetSeconds, kPlusOne);
    QCOMPARE(read.Message.Status.Status, status);
}

void TestMessageText::offline()
{
    // Offline takes no time or status and writes only bench and state. The reader therefore
    // reports Online and HasTime both false.
    const QByteArray written = TMessageWriter(QStringLiteral("bench-3")).Offline();
    QCOMPARE(written, QByteArray(R"({"bench":"bench-3","state":"offline"})"));
    const TMessageRead read = ReadBenchMessage("rotavolt/bench-3/status", written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    QVERIFY(!read.Message.Status.Online);
    QVERIFY(!read.Message.Status.HasTime);
}

void TestMessageText::steps()
{
    TStepResult hold;
    hold.Step = 1;
    // The command text is built from the kind, set-point and seconds: {Hold, 20, 30, 5} becomes
    // "hold 20 30". The fourth field does not appear in the text.
    hold.Source = TBenchStep{TStepKind::Hold, 20, 30, 5};
    hold.Start = 1797092628435;   // with the times below, the wall clock's ms: 2026-12-12T16:23:48.435Z
    // 30000 ms is written as duration_s 30.
    hold.End = hold.Start + 30000;
    hold.Finished = true;
    // A summarised step writes count, each channel's mean, min and max, P_mean and settling_s.
    // Channels never set (A, C) and the unset RiseSeconds give no keys.
    hold.Summarised = true;
    hold.Count = 1908;
    hold.Mean[chV] = 12.395073375262264;
    hold.Min[chV] = 12.3;
    hold.Max[chV] = 12.5;
    hold.Mean[chR] = 600.146750524109;
    hold.Min[chR] = 582;
    hold.Max[chR] = 614;
    hold.PowerMean = 17.110709119497248;
    hold.Response.SettlingSeconds = 6.958;
    hold.Ended = TProgramOutcome::Done;
    // The ramp starts at hold.End, so its start is 16:23:48.435 + 30 s = 16:24:18.435. Its 4500 ms
    // becomes 4.5. It is not summarised, so no count or statistics keys are written.
    TStepResult ramp;
    ramp.Step = 2;
    ramp.Source = TBenchStep{TStepKind::Ramp, 99, 10, 5};
    ramp.Start = hold.End;
    ramp.End = ramp.Start + 4500;
    ramp.Finished = true;
    ramp.Ended = TProgramOutcome::Limit;
    TBenchSteps steps;
    steps.Program = QStringLiteral("steps.txt");
    steps.Steps = {hold, ramp};
    steps.Times = TStepTimes();   // the session's clock is the wall clock here

    const QByteArray written = TMessageWriter(QStringLiteral("bench-3")).Steps(steps);
    QCOMPARE(written,
             QByteArray(R"({"bench":"bench-3","program":"steps.txt","steps":[)"
                        R"({"step":1,"command":"hold 20 30","setpoint":20,"start":"2026-12-12T16:23:48.435+00:00","duration_s":30,"count":1908,)"
                        R"("V_mean":12.395073375262264,"V_min":12.3,"V_max":12.5,"RPM_mean":600.146750524109,"RPM_min":582,"RPM_max":614,)"
                        R"("P_mean":17.110709119497248,"settling_s":6.958,"ended":"done"},)"
                        R"({"step":2,"command":"ramp 99 10","setpoint":99,"start":"2026-12-12T16:24:18.435+00:00","duration_s":4.5,"ended":"limit"}]})"));

    const TMessageRead read = ReadBenchMessage("rotavolt/bench-3/steps", written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    QCOMPARE(read.Message.Steps.Program, QStringLiteral("steps.txt"));
    const QVector<TStepResult> &back = read.Message.Steps.Steps;
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].Step, 1);
    QCOMPARE(back[0].Source.Kind, TStepKind::Hold);
    QCOMPARE(back[0].Source.SetPoint, 20);
    QCOMPARE(back[0].Source.Seconds, 30.0);
    QCOMPARE(back[0].Start, hold.Start);
    QCOMPARE(back[0].End, hold.End);
    QCOMPARE(back[0].Count, 1908);
    QCOMPARE(back[0].Mean[chV], hold.Mean[chV]);
    QCOMPARE(back[0].Max[chR], hold.Max[chR]);
    // A was never set on the hold step, so no key was written and it reads back empty.
    QVERIFY(!back[0].Mean[chA]);
    QCOMPARE(back[0].PowerMean, hold.PowerMean);
    QCOMPARE(back[0].Response.SettlingSeconds, hold.Response.SettlingSeconds);
    QVERIFY(!back[0].Response.RiseSeconds);
    QCOMPARE(back[0].Ended, std::optional<TProgramOutcome>(TProgramOutcome::Done));
    QVERIFY(back[0].Summarised);
    QCOMPARE(back[1].Source.Kind, TStepKind::Ramp);
    // The ramp, written without summary keys, reads back with Summarised false.
    QVERIFY(!back[1].Summarised);
    // Only start and duration_s are written, so the reader rebuilds End from them. The test
    // compares the difference, 4500 ms.
    QCOMPARE(back[1].End - back[1].Start, qint64(4500));
    QCOMPARE(back[1].Ended, std::optional<TProgramOutcome>(TProgramOutcome::Limit));
}

void TestMessageText::benchNameEscaped()
{
    // The literal is split so that the \xBC escape ends there. Without the split, the following
    // 'f' would be read as one more hex digit.
    const QString bench = QString::fromUtf8("Pr\xC3\xBC" "f \"3\" \\");
    const QByteArray written = TMessageWriter(bench).Offline();
    // In the JSON the quotes become \" and the backslash \\, while the non-ASCII bytes stay raw.
    QCOMPARE(written, QByteArray("{\"bench\":\"Pr\xC3\xBC" "f \\\"3\\\" \\\\\",\"state\":\"offline\"}"));
    // TopicName builds the topic the library would use for this name, so the reader gets the
    // unusual name both in the topic and in the payload.
    const TMessageRead read = ReadBenchMessage(TopicName(bench, TTopic::Status), written);
    QVERIFY2(read.Ok(), qPrintable(read.Why));
    QCOMPARE(read.Message.Bench, bench);
}

QTEST_GUILESS_MAIN(TestMessageText)
#include "tst_messagetext.moc"
