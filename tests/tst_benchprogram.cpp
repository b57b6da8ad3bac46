// Bench programs read from text (good programs, and every kind of wrong line with its exact
// message), loaded from real files, written back as text and checked when built by hand.
#include "programs/BenchProgram.h"
#include "Fixtures.h"

#include <QFile>
#include <QtTest>

#include <cmath>
#include <limits>

// Registers TBenchProgram with Qt's metatype system, which addColumn<TBenchProgram> and QFETCH
// need before they can carry a whole program in a data row.
Q_DECLARE_METATYPE(TBenchProgram)

namespace {

// Builds a Hold step with kDefaultSettleSeconds unless told otherwise. Rows pass a settle only
// where their text has a settle line before the step.
TBenchStep hold(int setPoint, double seconds, double settle = kDefaultSettleSeconds)
{
    return TBenchStep{TStepKind::Hold, setPoint, seconds, settle};
}

// Same as hold() but of kind Ramp. The parser takes the same SETPOINT SECONDS shape for both, and
// only hold may carry an until.
TBenchStep ramp(int setPoint, double seconds, double settle = kDefaultSettleSeconds)
{
    return TBenchStep{TStepKind::Ramp, setPoint, seconds, settle};
}

// A hold that may end early. above is true for ">" and false for "<": "C < 40" becomes false and
// "RPM > 1400.5" becomes true in the goodText rows.
TBenchStep holdUntil(int setPoint, double seconds, TChannel channel, bool above, double value, double settle = kDefaultSettleSeconds)
{
    TBenchStep s = hold(setPoint, seconds, settle);
    s.Until = TUntil{channel, above, value};
    return s;
}

// The set-point here is only kMinSetPoint because the step is driven by Rpm. For goodText's ==
// check to pass, ParseProgram must store the same value for hold-rpm lines.
TBenchStep holdRpm(double rpm, double seconds, double settle = kDefaultSettleSeconds)
{
    TBenchStep s(TStepKind::HoldRpm, kMinSetPoint, seconds, settle);
    s.Rpm = rpm;
    return s;
}

// The step's set-point is the center rounded to the nearest whole number. For example, 50.25 gives
// 50 and 50.5 gives 51, since lround rounds halves away from zero. Center keeps the exact value
// for the waveform.
TBenchStep sine(double center, double amplitude, double period, double seconds)
{
    TBenchStep s(TStepKind::Sine, int(std::lround(center)), seconds);
    s.Center = center;
    s.Amplitude = amplitude;
    s.Period = period;
    return s;
}

// Rounds the center into the set-point the same way sine() does, and keeps the start and end
// frequencies in F0 and F1.
TBenchStep chirp(double center, double amplitude, double f0, double f1, double seconds)
{
    TBenchStep s(TStepKind::Chirp, int(std::lround(center)), seconds);
    s.Center = center;
    s.Amplitude = amplitude;
    s.F0 = f0;
    s.F1 = f1;
    return s;
}

// A block opener with a placeholder set-point and 1 second. Only Count matters; the steps up to
// the matching end() are run Count times by ExpandProgram.
TBenchStep repeat(int count)
{
    TBenchStep s(TStepKind::Repeat, kMinSetPoint, 1.0);
    s.Count = count;
    return s;
}

// Closes the innermost open repeat(). Like repeat, it stays in Steps as a marker and is counted by
// neither CheckProgram nor ExpandProgram's output.
TBenchStep end()
{
    return TBenchStep(TStepKind::End, kMinSetPoint, 1.0);
}

// Records only the file name and speed with 0 seconds. Nothing is read, which is why CheckProgram
// answers "has not been read" for such a step.
TBenchStep profile(const QString &file, double speed)
{
    TBenchStep s(TStepKind::Profile, kMinSetPoint, 0.0);
    s.ProfileFile = file;
    s.Speed = speed;
    return s;
}

// finalSetPoint defaults to kMinSetPoint, the value a text with no final line parses to; the "no
// final line" row spells it out as 1.
TBenchProgram program(std::initializer_list<TBenchStep> steps, int finalSetPoint = kMinSetPoint)
{
    TBenchProgram p;
    p.Steps = steps;
    p.FinalSetPoint = finalSetPoint;
    return p;
}

} // namespace

// Data-driven QtTest cases: each *_data slot fills rows, and the slot of the same name runs once
// per row.
class TestBenchProgram : public QObject
{
    Q_OBJECT

private slots:
    void goodText_data();
    void goodText();
    void wrongText_data();
    void wrongText();
    void loadsFile();
    void unreadableFile_data();
    void unreadableFile();
    void textReadsBack_data();
    void textReadsBack();
    void textAsSaved();
    void finalLineAsSaved_data();
    void finalLineAsSaved();
    void saveFailsWithReason();
    void checkBuiltProgram_data();
    void checkBuiltProgram();
    void blocksAsSaved();
    void runsExpanded_data();
    void runsExpanded();
};

// Each row pairs text that ParseProgram must accept with the program it must produce, comparing
// settle, final, until, rpm, waveform and gain fields.
void TestBenchProgram::goodText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TBenchProgram>("expected");
    QTest::newRow("one hold") << "hold 20 30" << program({hold(20, 30)});
    QTest::newRow("the bench user's test")
        << "hold 20 30\nhold 40 30\nhold 60 30\nhold 80 30\nhold 99 30\n"
        << program({hold(20, 30), hold(40, 30), hold(60, 30), hold(80, 30), hold(99, 30)});
    QTest::newRow("ramp") << "ramp 45 12.5" << program({ramp(45, 12.5)});
    // A '#' starts a comment anywhere on a line, even with no space before it. Blank and
    // whitespace-only lines are skipped.
    QTest::newRow("comments and blank lines")
        << "# warm-up\n\n   \nhold 20 30 # idle\n\t# half\nhold 50 30#no space before it\n#"
        << program({hold(20, 30), hold(50, 30)});
    QTest::newRow("tabs and runs of spaces") << "\thold\t 20 \t\t30  " << program({hold(20, 30)});
    // A number may start or end with its decimal point: ".25" reads as 0.25 and "7." as 7.
    QTest::newRow("decimal seconds") << "hold 20 0.5\nramp 30 .25\nhold 40 7." << program({hold(20, 0.5), ramp(30, 0.25), hold(40, 7)});
    // Set-points and seconds take a leading '+' and leading zeros, so "+020" reads as 20.
    QTest::newRow("whole numbers with sign and zeros") << "hold +020 +3" << program({hold(20, 3)});
    QTest::newRow("set-point ends") << "hold 1 1\nhold 99 1" << program({hold(1, 1), hold(99, 1)});
    QTest::newRow("a day") << "hold 20 86400" << program({hold(20, 86400)});
    // A settle line changes the settle of every later step until the next settle line. The first
    // hold keeps the default because it comes before any settle.
    QTest::newRow("settle applies from there on")
        << "hold 20 30\nsettle 5\nhold 40 30\nramp 50 3\nsettle 0\nhold 60 30"
        << program({hold(20, 30), hold(40, 30, 5), ramp(50, 3, 5), hold(60, 30, 0)});
    QTest::newRow("settle of a day") << "settle 86400\nhold 20 30" << program({hold(20, 30, 86400)});
    // "-0" passes the 0 to 86400 settle range and is stored as plain zero, so the program compares
    // equal to hold(20, 30, 0).
    QTest::newRow("settle minus zero is zero") << "settle -0\nhold 20 30" << program({hold(20, 30, 0)});
    QTest::newRow("CR LF line ends") << "hold 20 30\r\nhold 40 30\r\n" << program({hold(20, 30), hold(40, 30)});
    // A leading U+FEFF byte order mark is skipped rather than read as part of the first command.
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "hold 20 30" << program({hold(20, 30)});
    QTest::newRow("no final line: the minimum") << "hold 20 30" << program({hold(20, 30)}, 1);
    QTest::newRow("final after the steps") << "hold 20 30\nfinal 40\n" << program({hold(20, 30)}, 40);
    QTest::newRow("final keep before the steps") << "final keep\nhold 20 30" << program({hold(20, 30)}, kKeepSetPoint);
    // final may sit between steps without becoming a step itself, and its trailing comment is
    // dropped. The settle 1 after it still reaches the next hold.
    QTest::newRow("final between steps is no step")
        << "hold 20 30\nfinal 5 # then idle\nsettle 1\nhold 40 30" << program({hold(20, 30), hold(40, 30, 1)}, 5);
    QTest::newRow("final as set-points are read") << "\tfinal\t+099\r\nramp 1 1" << program({ramp(1, 1)}, 99);
    QTest::newRow("final 1 said outright") << "final 1\nhold 20 30" << program({hold(20, 30)}, 1);
    // Blocks stay as repeat and end markers in Steps, with their place kept. Unrolling is left to
    // ExpandProgram, tested in runsExpanded.
    QTest::newRow("repeat block") << "repeat 3\n  hold 20 1\n  ramp 30 1\nend\nhold 40 1"
                                  << program({repeat(3), hold(20, 1), ramp(30, 1), end(), hold(40, 1)});
    QTest::newRow("nested blocks, settle inside")
        << "repeat 2\nrepeat 3 # inner\nsettle 0\nhold 20 1\nend\nhold 30 1\nend"
        << program({repeat(2), repeat(3), hold(20, 1, 0), end(), hold(30, 1, 0), end()});
    QTest::newRow("hold until below") << "hold 15 600 until C < 40"
                                      << program({holdUntil(15, 600, chC, false, 40)});
    QTest::newRow("hold until above, decimal") << "settle 3\nhold 50 60\tuntil RPM >  1400.5"
                                               << program({holdUntil(50, 60, chR, true, 1400.5, 3)});
    QTest::newRow("hold-rpm") << "hold-rpm 1500 60" << program({holdRpm(1500, 60)});
    QTest::newRow("sine") << "sine 50 10 4 60" << program({sine(50, 10, 4, 60)});
    QTest::newRow("sine to the ends") << "sine 50 49 0.2 1" << program({sine(50, 49, 0.2, 1)});
    QTest::newRow("chirp") << "chirp 50.5 10 0.1 2 60" << program({chirp(50.5, 10, 0.1, 2, 60)});
    // The profile file need not exist: the parser records only its name and speed.
    QTest::newRow("profile, no reader") << "profile flight.csv 2" << program({profile("flight.csv", 2)});
    {
        // MaxSetPoint and gains have no helper, so the fields are set by hand. The text gives
        // max-setpoint after the hold it limits, and it still applies.
        TBenchProgram p = program({holdRpm(1200, 30)});
        p.MaxSetPoint = 60;
        p.Kp = 0.2;
        p.Ki = 0.05;
        QTest::newRow("max-setpoint and gains") << "hold-rpm 1200 30\ngains 0.2 0.05\nmax-setpoint 60" << p;
    }
}

// Comparing ProgramText first makes a mismatch print readable text. operator== then checks every
// field, including any the text form might round.
void TestBenchProgram::goodText()
{
    QFETCH(QString, text);
    QFETCH(TBenchProgram, expected);
    const TProgramParse parse = ParseProgram(text, "bench.txt");
    QCOMPARE(parse.Error, QString());
    QVERIFY(parse.Ok);
    QCOMPARE(ProgramText(parse.Program), ProgramText(expected));
    QVERIFY(parse.Program == expected);
}

void TestBenchProgram::wrongText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("line");
    // Template for the unknown-command message. %1 is the first word exactly as written, and the
    // list names every command the parser takes.
    const QString kUnknown = "bench.txt:1: unknown command \"%1\" (hold, ramp, hold-rpm, sine, chirp, profile, repeat, end, "
                             "settle, final, max-setpoint or gains)";
    QTest::newRow("upper-case command") << "Hold 20 30" << kUnknown.arg("Hold") << 1;
    QTest::newRow("unknown command") << "wait 5" << kUnknown.arg("wait") << 1;
    // Only spaces and tabs split words, so a no-break space joins "hold" and "20" into one unknown
    // command word.
    QTest::newRow("non-breaking space is no separator")
        << "hold\u00A020 30" << kUnknown.arg("hold\u00A020") << 1;
    QTest::newRow("hold alone") << "hold" << "bench.txt:1: hold needs SETPOINT SECONDS" << 1;
    QTest::newRow("ramp without seconds") << "ramp 40" << "bench.txt:1: ramp needs SETPOINT SECONDS" << 1;
    // The comment swallows "30", which leaves hold one operand short.
    QTest::newRow("seconds commented out") << "hold 20 #30" << "bench.txt:1: hold needs SETPOINT SECONDS" << 1;
    QTest::newRow("settle alone") << "settle" << "bench.txt:1: settle needs SECONDS" << 1;
    QTest::newRow("extra word") << "hold 20 30 s" << "bench.txt:1: extra word \"s\" after hold SETPOINT SECONDS" << 1;
    QTest::newRow("extra settle word") << "settle 1 2" << "bench.txt:1: extra word \"2\" after settle SECONDS" << 1;
    QTest::newRow("decimal set-point") << "hold 20.5 30" << "bench.txt:1: set-point \"20.5\" is not a whole number" << 1;
    QTest::newRow("set-point word") << "hold full 30" << "bench.txt:1: set-point \"full\" is not a whole number" << 1;
    QTest::newRow("set-point 0") << "hold 0 30" << "bench.txt:1: set-point \"0\" is out of range 1 to 99" << 1;
    QTest::newRow("set-point 100") << "ramp 100 30" << "bench.txt:1: set-point \"100\" is out of range 1 to 99" << 1;
    QTest::newRow("negative set-point") << "hold -5 30" << "bench.txt:1: set-point \"-5\" is out of range 1 to 99" << 1;
    // A number too big for any integer type is still reported as out of range, not as "not a whole
    // number".
    QTest::newRow("huge set-point") << "hold 18446744073709551617 30"
                                    << "bench.txt:1: set-point \"18446744073709551617\" is out of range 1 to 99" << 1;
    QTest::newRow("seconds word") << "hold 20 abc" << "bench.txt:1: seconds \"abc\" is not a number" << 1;
    QTest::newRow("decimal comma") << "hold 20 0,5" << "bench.txt:1: seconds \"0,5\" is not a number" << 1;
    QTest::newRow("seconds with unit") << "hold 20 30s" << "bench.txt:1: seconds \"30s\" is not a number" << 1;
    // Exponent notation is refused, so every accepted number is plain digits with an optional
    // point and sign.
    QTest::newRow("exponent") << "hold 20 3e1" << "bench.txt:1: seconds \"3e1\" is not a number" << 1;
    // Step seconds must be above 0 and at most 86400, while settle allows 0. The two ranges are
    // worded differently in the messages.
    QTest::newRow("hold of 0 s") << "hold 20 0" << "bench.txt:1: seconds \"0\" is out of range (more than 0, at most 86400)" << 1;
    QTest::newRow("ramp of minus 1 s") << "ramp 20 -1" << "bench.txt:1: seconds \"-1\" is out of range (more than 0, at most 86400)" << 1;
    QTest::newRow("beyond a day") << "hold 20 86400.001"
                                  << "bench.txt:1: seconds \"86400.001\" is out of range (more than 0, at most 86400)" << 1;
    // "1" followed by 400 zeros overflows a double, and the message still quotes the text as
    // written rather than an infinity.
    QTest::newRow("beyond a double") << "hold 20 1" + QString(400, u'0')
                                     << "bench.txt:1: seconds \"1" + QString(400, u'0') + "\" is out of range (more than 0, at most 86400)" << 1;
    QTest::newRow("negative settle") << "settle -1\nhold 20 30" << "bench.txt:1: seconds \"-1\" is out of range 0 to 86400" << 1;
    QTest::newRow("settle beyond a day") << "hold 20 30\nsettle 86401" << "bench.txt:2: seconds \"86401\" is out of range 0 to 86400" << 2;
    QTest::newRow("line counts comments and blanks")
        << "# warm-up\n\nhold 20 30\r\n\t\nhold 40 x" << "bench.txt:5: seconds \"x\" is not a number" << 5;
    QTest::newRow("first wrong line named") << "hold 20 30\nhold 0 30\nhold 20 x" << "bench.txt:2: set-point \"0\" is out of range 1 to 99" << 2;
    // One wrong line refuses the whole text. wrongText checks that no steps are returned even when
    // later lines are good.
    QTest::newRow("good steps after a wrong one still refused") << "hold 0 1\nhold 20 30" << "bench.txt:1: set-point \"0\" is out of range 1 to 99" << 1;
    QTest::newRow("final alone") << "hold 20 30\nfinal" << "bench.txt:2: final needs SETPOINT or keep" << 2;
    QTest::newRow("final operand commented out") << "final # keep\nhold 20 30" << "bench.txt:1: final needs SETPOINT or keep" << 1;
    QTest::newRow("final extra word") << "final keep now" << "bench.txt:1: extra word \"now\" after final SETPOINT or keep" << 1;
    QTest::newRow("final with seconds") << "final 20 30" << "bench.txt:1: extra word \"30\" after final SETPOINT or keep" << 1;
    QTest::newRow("final upper-case keep")
        << "final Keep" << "bench.txt:1: final set-point \"Keep\" is neither a whole number nor keep" << 1;
    QTest::newRow("final decimal comma")
        << "final 1,5" << "bench.txt:1: final set-point \"1,5\" is neither a whole number nor keep" << 1;
    QTest::newRow("final decimal") << "final 1.5" << "bench.txt:1: final set-point \"1.5\" is neither a whole number nor keep" << 1;
    QTest::newRow("final 0 is no keep") << "final 0" << "bench.txt:1: final set-point \"0\" is out of range 1 to 99" << 1;
    QTest::newRow("final 100") << "final 100" << "bench.txt:1: final set-point \"100\" is out of range 1 to 99" << 1;
    // The duplicate is reported at the second final, with the line of the first, even when both
    // say the same thing.
    QTest::newRow("final given twice")
        << "final 5\nhold 20 30\n\nfinal keep" << "bench.txt:4: final given twice (first on line 1)" << 4;
    QTest::newRow("final given twice alike") << "hold 20 30\nfinal 5\nfinal 5" << "bench.txt:3: final given twice (first on line 2)" << 3;
    // Each final line is checked as it is met, so a bad first final is the error rather than the
    // duplicate.
    QTest::newRow("a wrong final refused before a second one")
        << "final x\nfinal 5" << "bench.txt:1: final set-point \"x\" is neither a whole number nor keep" << 1;
    QTest::newRow("a second final refused whatever it says")
        << "final 5\nfinal x" << "bench.txt:2: final given twice (first on line 1)" << 2;
    QTest::newRow("final is no step") << "final 40\n" << "bench.txt: no hold or ramp step" << 0;
    QTest::newRow("empty") << "" << "bench.txt: no hold or ramp step" << 0;
    QTest::newRow("comments and settle only") << "# nothing yet\nsettle 5\n" << "bench.txt: no hold or ramp step" << 0;
    QTest::newRow("end without repeat") << "hold 20 1\nend" << "bench.txt:2: end without repeat" << 2;
    QTest::newRow("end with a word") << "repeat 2\nhold 20 1\nend 2" << "bench.txt:3: extra word \"2\" after end" << 3;
    QTest::newRow("repeat without end") << "repeat 2\nhold 20 1" << "bench.txt:1: repeat without end" << 1;
    QTest::newRow("outer repeat left open") << "hold 1 1\nrepeat 2\nrepeat 3\nhold 20 1\nend"
                                            << "bench.txt:2: repeat without end" << 2;
    // An empty block is reported at its end line, with the line where it opened.
    QTest::newRow("empty repeat") << "repeat 2\n# nothing\nend" << "bench.txt:3: repeat block with no step (from line 1)" << 3;
    QTest::newRow("repeat 0") << "repeat 0\nhold 20 1\nend" << "bench.txt:1: repeat count \"0\" is out of range 1 to 100000" << 1;
    QTest::newRow("repeat word") << "repeat twice" << "bench.txt:1: repeat count \"twice\" is not a whole number" << 1;
    QTest::newRow("repeat alone") << "repeat" << "bench.txt:1: repeat needs N" << 1;
    // The limit is on steps run, not lines: 1000 × 1000 × 1 hold = 1,000,000 runs, which exceeds
    // 100000 even though the text is five lines.
    QTest::newRow("repeats that run too many steps")
        << "repeat 1000\nrepeat 1000\nhold 20 1\nend\nend" << "bench.txt: it runs more than 100000 steps" << 0;
    QTest::newRow("only a block of nothing runnable") << "repeat 2\nend" << "bench.txt:2: repeat block with no step (from line 1)" << 2;
    QTest::newRow("until: unknown channel") << "hold 20 30 until T < 4" << "bench.txt:1: channel \"T\" is none of V, A, RPM, C" << 1;
    QTest::newRow("until: wrong operator")
        << "hold 20 30 until C = 40" << "bench.txt:1: until needs CHANNEL < VALUE or CHANNEL > VALUE (not \"=\")" << 1;
    QTest::newRow("until: no value") << "hold 20 30 until C <" << "bench.txt:1: until needs CHANNEL < VALUE or CHANNEL > VALUE" << 1;
    QTest::newRow("until: value word") << "hold 20 30 until C < hot" << "bench.txt:1: value \"hot\" is not a number" << 1;
    QTest::newRow("until: after a ramp") << "ramp 20 30 until C < 40" << "bench.txt:1: extra word \"until\" after ramp SETPOINT SECONDS" << 1;
    QTest::newRow("until: extra word") << "hold 20 30 until C < 40 s"
                                       << "bench.txt:1: extra word \"s\" after hold SETPOINT SECONDS" << 1;
    QTest::newRow("hold-rpm alone") << "hold-rpm 1500" << "bench.txt:1: hold-rpm needs RPM SECONDS" << 1;
    QTest::newRow("hold-rpm 0") << "hold-rpm 0 30" << "bench.txt:1: rpm \"0\" is out of range (more than 0, at most 1000000)" << 1;
    QTest::newRow("hold-rpm word") << "hold-rpm fast 30" << "bench.txt:1: rpm \"fast\" is not a number" << 1;
    // The range check covers the waveform's extremes: 50 − 60 = −10 and 50 + 60 = 110.
    QTest::newRow("sine leaves 1..99") << "sine 50 60 10 30" << "bench.txt:1: sine 50 60 10 30 sends -10 to 110, out of range 1 to 99" << 1;
    // Extremes are rounded before the check: 90 + 9.5 = 99.5 rounds to 100, out of range.
    QTest::newRow("sine crest rounds to 100")
        << "hold 20 1\nsine 90 9.5 10 30" << "bench.txt:2: sine 90 9.5 10 30 sends 81 to 100, out of range 1 to 99" << 2;
    // 10 − 9.6 = 0.4 rounds to 0, out of range.
    QTest::newRow("chirp trough rounds to 0")
        << "chirp 10 9.6 0.1 1 30" << "bench.txt:1: chirp 10 9.6 0.1 1 30 sends 0 to 20, out of range 1 to 99" << 1;
    QTest::newRow("a trough of 0.5 rounds to 1") << "chirp 10 9.5 0.1 1 30\nhold 0 1" << "bench.txt:2: set-point \"0\" is out of range 1 to 99" << 2;
    QTest::newRow("sine amplitude 0") << "sine 50 0 10 30" << "bench.txt:1: amplitude \"0\" is out of range (more than 0, at most 99)" << 1;
    QTest::newRow("sine period too short") << "sine 50 10 0.1 30" << "bench.txt:1: period \"0.1\" is out of range 0.2 to 86400" << 1;
    // Chirp frequencies are limited to 0 to 5, so F1 = 6 is refused while F0 = 0.1 passes.
    QTest::newRow("chirp too fast") << "chirp 50 10 0.1 6 30" << "bench.txt:1: F1 \"6\" is out of range 0 to 5" << 1;
    QTest::newRow("chirp without seconds") << "chirp 50 10 0.1 2" << "bench.txt:1: chirp needs CENTER AMPLITUDE F0 F1 SECONDS" << 1;
    QTest::newRow("profile alone") << "profile" << "bench.txt:1: profile needs FILE [SPEED]" << 1;
    QTest::newRow("profile speed 0") << "profile f.csv 0" << "bench.txt:1: speed \"0\" is out of range (more than 0, at most 1000)" << 1;
    // max-setpoint is checked against every step, wherever it stands in the text. The next row
    // shows a hold written before it is still refused, at the hold's line.
    QTest::newRow("max-setpoint below a later hold")
        << "max-setpoint 60\nhold 20 1\nhold 80 30" << "bench.txt:3: set-point 80 is above max-setpoint 60" << 3;
    QTest::newRow("max-setpoint after the hold it refuses")
        << "hold 80 30\nmax-setpoint 60" << "bench.txt:1: set-point 80 is above max-setpoint 60" << 1;
    // For a sine, the crest 50 + 10 = 60 is checked against max-setpoint, not the center.
    QTest::newRow("max-setpoint below a sine's crest")
        << "max-setpoint 55\nsine 50 10 4 30" << "bench.txt:2: set-point 60 is above max-setpoint 55" << 2;
    QTest::newRow("final above max-setpoint")
        << "max-setpoint 50\nfinal 60\nhold 20 1" << "bench.txt:2: final set-point 60 is above max-setpoint 50" << 2;
    QTest::newRow("max-setpoint 100") << "max-setpoint 100" << "bench.txt:1: set-point \"100\" is out of range 1 to 99" << 1;
    QTest::newRow("max-setpoint twice")
        << "max-setpoint 50\nmax-setpoint 50" << "bench.txt:2: max-setpoint given twice (first on line 1)" << 2;
    QTest::newRow("gains negative") << "gains -1 0.1" << "bench.txt:1: KP \"-1\" is out of range 0 to 1000" << 1;
    // Each gain may be 0, but not both at once.
    QTest::newRow("gains 0 0") << "gains 0 0" << "bench.txt:1: gains 0 0 would never move the set-point" << 1;
    QTest::newRow("gains one word") << "gains 0.1" << "bench.txt:1: gains needs KP KI" << 1;
    QTest::newRow("gains twice") << "gains 1 1\nhold 20 1\ngains 1 1" << "bench.txt:3: gains given twice (first on line 1)" << 3;
}

// On failure, Ok is false, the message and line match, and Steps is empty, so no partial program
// can be run.
void TestBenchProgram::wrongText()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, line);
    const TProgramParse parse = ParseProgram(text, "bench.txt");
    QVERIFY(!parse.Ok);
    QCOMPARE(parse.Error, error);
    QCOMPARE(parse.ErrorLine, line);
    QVERIFY(parse.Program.Steps.isEmpty());
}

void TestBenchProgram::loadsFile()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WriteTestFile("steps.txt", "\xEF\xBB\xBF# r\xC3\xBC" "ckw\xC3\xA4rts\r\nsettle 1.5\r\nhold 20 30\r\nramp 60 10\r\n");
    const TProgramParse parse = LoadProgram("steps.txt");
    QCOMPARE(parse.Error, QString());
    QVERIFY(parse.Program == program({hold(20, 30, 1.5), ramp(60, 10, 1.5)}));

    WriteTestFile("wrong.txt", "hold 20 30\nhold 20 thirty\n");
    // Errors from LoadProgram name the file as it was passed in.
    QCOMPARE(LoadProgram("wrong.txt").Error, QString("wrong.txt:2: seconds \"thirty\" is not a number"));
}

// make tells unreadableFile what to put at prog.txt; "nothing" leaves the name unused.
void TestBenchProgram::unreadableFile_data()
{
    QTest::addColumn<QString>("make");    // what stands at the name
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "nothing" << "prog.txt: cannot be read: No such file or directory";
    QTest::newRow("a folder") << "folder" << "prog.txt: cannot be read: is a folder";
    QTest::newRow("too large") << "large" << "prog.txt: cannot be read: larger than 1048576 bytes";
    // An empty file reads without trouble; it fails only for having no step.
    QTest::newRow("empty") << "empty" << "prog.txt: no hold or ramp step";
}

void TestBenchProgram::unreadableFile()
{
    QFETCH(QString, make);
    QFETCH(QString, error);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    if (make == "folder")
        QVERIFY(QDir().mkdir("prog.txt"));
    // Sizes add up to one byte over the limit: "hold 20 30\n" (11) + "#" (1) + kMaxProgramFileSize
    // − 12 x's + "\n" (1) = kMaxProgramFileSize + 1.
    if (make == "large")   // a program followed by more comment than a program file may hold
        WriteTestFile("prog.txt", "hold 20 30\n#" + QByteArray(kMaxProgramFileSize - 12, 'x') + "\n");
    if (make == "empty")
        WriteTestFile("prog.txt", "");
    const TProgramParse parse = LoadProgram("prog.txt");
    QVERIFY(!parse.Ok);
    QCOMPARE(parse.Error, error);
    QCOMPARE(parse.ErrorLine, 0);
}

// Programs that must come back equal after being written with ProgramText and read again with
// ParseProgram.
void TestBenchProgram::textReadsBack_data()
{
    QTest::addColumn<TBenchProgram>("original");
    QTest::newRow("holds and ramps") << program({hold(20, 30), ramp(40, 5), hold(40, 30), ramp(1, 2)});
    QTest::newRow("settle changes") << program({hold(20, 30, 0), ramp(30, 1, 0), hold(30, 30, 7.5), hold(40, 30)});
    QTest::newRow("settle before the first step") << program({ramp(20, 1, 10), hold(20, 30, 10)});
    // 0.1 + 0.2 and 1/3 have no short decimal form, so the text must carry enough digits to read
    // back to the same double.
    QTest::newRow("seconds that print long") << program({hold(20, 0.1 + 0.2, 1.0 / 3.0), hold(30, 1e-5)});
    QTest::newRow("a day") << program({hold(99, 86400, 86400)});
    QTest::newRow("final set-point") << program({hold(20, 30), ramp(40, 2)}, 40);
    QTest::newRow("final keep") << program({hold(20, 30, 0)}, kKeepSetPoint);
    QTest::newRow("final at the top of the range") << program({hold(20, 30)}, 99);
    QTest::newRow("nested blocks") << program({hold(1, 1), repeat(2), hold(20, 1, 0), repeat(3), ramp(30, 1, 0), end(), end(), hold(5, 1)});
    // An until value may be negative, and both channels C and A are written and read back.
    QTest::newRow("until both ways") << program({holdUntil(15, 600, chC, false, 40.5), holdUntil(60, 30, chA, true, -1)});
    QTest::newRow("hold-rpm, sine, chirp, profile")
        << program({holdRpm(1234.5, 60, 5), sine(50.25, 10, 4.5, 60), chirp(40, 20, 0, 5, 120), profile("f.csv", 1), profile("g.csv", 0.5)});
    {
        TBenchProgram p = program({holdRpm(900, 30)}, 10);
        p.MaxSetPoint = 40;
        // A Kp of 0 reads back because Ki is not 0; "gains 0 0" alone is refused.
        p.Kp = 0;
        p.Ki = 0.125;
        QTest::newRow("max-setpoint and gains") << p;
    }
}

// Checks the text twice: printed again it must match, and the parsed struct must equal the
// original.
void TestBenchProgram::textReadsBack()
{
    QFETCH(TBenchProgram, original);
    const TProgramParse parse = ParseProgram(ProgramText(original), "x");
    QCOMPARE(parse.Error, QString());
    QCOMPARE(ProgramText(parse.Program), ProgramText(original));
    QVERIFY(parse.Program == original);
}

// Settle lines appear only where the settle changes. The first hold keeps the default and gets
// none, and the last goes back to the default, written as "settle 2".
void TestBenchProgram::textAsSaved()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // 1e-5 must print as 0.00001, because the parser refuses exponent notation.
    const TBenchProgram p = program({hold(20, 30), ramp(40, 2.5, 0.5), hold(40, 30, 0.5), hold(20, 1e-5)});
    const QString expected = "hold 20 30\nsettle 0.5\nramp 40 2.5\nhold 40 30\nsettle 2\nhold 20 0.00001\n";
    QCOMPARE(ProgramText(p), expected);
    // A single step's text has no settle line.
    QCOMPARE(StepText(p.Steps[1]), QString("ramp 40 2.5"));

    QString why;
    QVERIFY(SaveProgram("saved.txt", p, &why));
    QFile file("saved.txt");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected.toUtf8());
    // The saved bytes are the UTF-8 of ProgramText, and loading them gives back an equal program.
    QVERIFY(LoadProgram("saved.txt").Program == p);
}

void TestBenchProgram::finalLineAsSaved_data()
{
    QTest::addColumn<int>("finalSetPoint");
    QTest::addColumn<QString>("text");
    // "settle 0" appears because the hold uses 0 rather than the default. No final line is written
    // for the minimum, 1.
    QTest::newRow("the minimum goes without saying") << 1 << "settle 0\nhold 20 30\n";
    QTest::newRow("a set-point, last") << 40 << "settle 0\nhold 20 30\nfinal 40\n";
    QTest::newRow("keep, last") << kKeepSetPoint << "settle 0\nhold 20 30\nfinal keep\n";
}

// The final line is written after the steps, as the last thing the program does, and only
// when it is not the minimum that a file without one ends with.
void TestBenchProgram::finalLineAsSaved()
{
    QFETCH(int, finalSetPoint);
    QFETCH(QString, text);
    const TBenchProgram p = program({hold(20, 30, 0)}, finalSetPoint);
    QCOMPARE(ProgramText(p), text);
    // The final set-point belongs to the program, so StepText leaves it out.
    QCOMPARE(StepText(p.Steps[0]), QString("hold 20 30"));
    // Reading each expected text back must give the same program, final set-point included.
    QVERIFY(ParseProgram(text, "x").Program == p);
}

// Saving into a folder that does not exist must fail, give a reason in why, and leave no folder
// behind.
void TestBenchProgram::saveFailsWithReason()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QString why;
    QVERIFY(!SaveProgram("no-such-folder/p.txt", program({hold(20, 30)}), &why));
    QVERIFY2(!why.isEmpty(), "no reason given");
    QVERIFY(!QFileInfo::exists("no-such-folder"));
}

// CheckProgram checks a program built in code. An empty string means it passes, and step errors
// give a 1-based step number.
void TestBenchProgram::checkBuiltProgram_data()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::addColumn<TBenchProgram>("built");
    QTest::addColumn<QString>("error");
    QTest::newRow("good") << program({hold(20, 30), ramp(99, 86400, 0)}) << "";
    QTest::newRow("no step") << TBenchProgram() << "no hold or ramp step";
    QTest::newRow("set-point 0") << program({hold(20, 30), hold(0, 30)}) << "step 2: set-point 0 is out of range 1 to 99";
    QTest::newRow("set-point 100") << program({ramp(100, 30)}) << "step 1: set-point 100 is out of range 1 to 99";
    QTest::newRow("0 s") << program({hold(20, 0)}) << "step 1: seconds 0 is out of range (more than 0, at most 86400)";
    // A NaN fails the seconds range and prints as "nan".
    QTest::newRow("NaN s") << program({hold(20, nan)}) << "step 1: seconds nan is out of range (more than 0, at most 86400)";
    QTest::newRow("negative settle") << program({hold(20, 1, -1)}) << "step 1: settle seconds -1 is out of range 0 to 86400";
    QTest::newRow("final keep") << program({hold(20, 30)}, kKeepSetPoint) << "";
    QTest::newRow("final 99") << program({hold(20, 30)}, 99) << "";
    QTest::newRow("final below keep") << program({hold(20, 30)}, -1) << "final set-point -1 is out of range 1 to 99";
    QTest::newRow("final 100") << program({hold(20, 30)}, 100) << "final set-point 100 is out of range 1 to 99";
    // Steps are checked before the final set-point, so the bad step is reported and final 100 is
    // not.
    QTest::newRow("steps checked before final") << program({hold(0, 30)}, 100) << "step 1: set-point 0 is out of range 1 to 99";
    // Only runnable steps count: hold(0, 1) is the fourth entry but step 2, since repeat and end
    // are skipped.
    QTest::newRow("steps counted in file order, blocks not")
        << program({repeat(2), hold(20, 1), end(), hold(0, 1)}) << "step 2: set-point 0 is out of range 1 to 99";
    QTest::newRow("end without repeat") << program({hold(20, 1), end()}) << "end without repeat";
    QTest::newRow("repeat without end") << program({repeat(2), hold(20, 1)}) << "repeat without end";
    QTest::newRow("repeat count 0") << program({repeat(0), hold(20, 1), end()}) << "repeat count 0 is out of range 1 to 100000";
    QTest::newRow("sine leaving 1..99") << program({sine(50, 60, 10, 30)})
                                        << "step 1: sine 50 60 10 30 sends -10 to 110, out of range 1 to 99";
    QTest::newRow("profile not read") << program({profile("f.csv", 1)}) << "step 1: profile f.csv has not been read";
    QTest::newRow("hold-rpm of 0 rpm") << program({holdRpm(0, 30)}) << "step 1: hold-rpm 0 30: rpm out of range";
    // A default TUntil prints as "C < 0" and is refused on a ramp; until is allowed only on a
    // hold.
    QTest::newRow("until after a ramp") << program({[] { TBenchStep s = ramp(20, 1); s.Until = TUntil{}; return s; }()})
                                        << "step 1: ramp 20 1 until C < 0: until only after a hold, with a number";
    {
        TBenchProgram p = program({hold(20, 1), hold(70, 1)});
        p.MaxSetPoint = 60;
        QTest::newRow("above max-setpoint") << p << "step 2: set-point 70 is above max-setpoint 60";
    }
}

// Compares CheckProgram's message, or an empty string, with the row's expected text.
void TestBenchProgram::checkBuiltProgram()
{
    QFETCH(TBenchProgram, built);
    QFETCH(QString, error);
    QCOMPARE(CheckProgram(built), error);
}

// A block's lines indented, the program-wide lines first, settle where it changes inside a block.
void TestBenchProgram::blocksAsSaved()
{
    // Final 1 is the minimum, so no final line is written. max-setpoint goes first, each block
    // level indents two spaces, and settle 5 is written inside the inner block. The last hold,
    // also at 5, needs no settle line.
    TBenchProgram p = program({repeat(2), hold(20, 1), repeat(3), hold(30, 1, 5), end(), end(), hold(40, 1, 5)}, 1);
    p.MaxSetPoint = 90;
    QCOMPARE(ProgramText(p), QString("max-setpoint 90\nrepeat 2\n  hold 20 1\n  repeat 3\n    settle 5\n    hold 30 1\n"
                                     "  end\nend\nhold 40 1\n"));
}

// Each row gives text and the step texts ExpandProgram must produce, in run order.
void TestBenchProgram::runsExpanded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("run");
    QTest::newRow("no block") << "hold 1 1\nramp 2 1" << QStringList{"hold 1 1", "ramp 2 1"};
    QTest::newRow("block of two, three times")
        << "hold 1 1\nrepeat 3\nhold 20 1\nramp 30 1\nend\nhold 5 1"
        << QStringList{"hold 1 1", "hold 20 1", "ramp 30 1", "hold 20 1", "ramp 30 1", "hold 20 1", "ramp 30 1", "hold 5 1"};
    // The outer block runs twice, each time hold 10 and then the inner pair of hold 20.
    QTest::newRow("nested") << "repeat 2\nhold 10 1\nrepeat 2\nhold 20 1\nend\nend"
                            << QStringList{"hold 10 1", "hold 20 1", "hold 20 1", "hold 10 1", "hold 20 1", "hold 20 1"};
    // repeat 1 runs its block once, unchanged.
    QTest::newRow("repeat 1") << "repeat 1\nhold 10 1\nend" << QStringList{"hold 10 1"};
}

// Parses each text, expands it and compares the run as step texts. Repeat and end markers must not
// appear in the output.
void TestBenchProgram::runsExpanded()
{
    QFETCH(QString, text);
    QFETCH(QStringList, run);
    const TProgramParse parse = ParseProgram(text, "x");
    QCOMPARE(parse.Error, QString());
    QStringList got;
    for (const TBenchStep &step : ExpandProgram(parse.Program))
        got << StepText(step);
    QCOMPARE(got, run);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBenchProgram)
#include "tst_benchprogram.moc"
