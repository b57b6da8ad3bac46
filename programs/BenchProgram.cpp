// Bench programs read from text and written back.
#include "programs/BenchProgram.h"

#include "base/DecimalText.h"
#include "base/TextFile.h"
#include "programs/ProfileFile.h"
#include "programs/Waveform.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>

#include <cmath>

namespace {

// Reads a line-based bench program text into a TBenchProgram, checks it, unrolls its repeat blocks
// and writes it back as text. ParseProgram splits the text into lines and each line into words,
// then hands each line to readLine. readLine sends the program-wide words (final, max-setpoint,
// gains, settle) to readProgramLine and step commands, found in kCommands, to readStep. A TReading
// carries state across lines: the settle time in force, where once-only lines were given, the
// stack of open repeats and the line of each step, which error messages cite. LoadProgram adds
// file reading and a profile reader, ProgramText and SaveProgram write programs out, and
// CheckProgram applies the same rules to a program built in memory.
const QString kHold = QStringLiteral("hold");
const QString kRamp = QStringLiteral("ramp");
const QString kHoldRpm = QStringLiteral("hold-rpm");
const QString kSine = QStringLiteral("sine");
const QString kChirp = QStringLiteral("chirp");
const QString kProfile = QStringLiteral("profile");
const QString kRepeat = QStringLiteral("repeat");
const QString kEnd = QStringLiteral("end");
const QString kSettle = QStringLiteral("settle");
const QString kFinal = QStringLiteral("final");
const QString kMaxSetPointWord = QStringLiteral("max-setpoint");
const QString kGains = QStringLiteral("gains");
const QString kUntil = QStringLiteral("until");
const QString kKeep = QStringLiteral("keep");
constexpr QChar kComment = u'#';
constexpr QChar kByteOrderMark = QChar(0xFEFF);   // some editors start UTF-8 files with it
const QString kIndent = QStringLiteral("  ");

// One row per step command: its kind, the word that starts its line, the operand text shown in
// "needs" and "extra word" errors, and the word count with the command included.
struct TCommandInfo
{
    TStepKind Kind;
    const QString *Word;
    const char *Operands;
    int Words;   // with the command; a profile may leave its last one out, a hold may add "until ..."
};

// Only step commands are listed here; settle, final, max-setpoint and gains are caught in readLine
// before commandOfWord is used. The hold row is first, and infoOf falls back to it.
const TCommandInfo kCommands[] = {
    {TStepKind::Hold, &kHold, "SETPOINT SECONDS", 3},
    {TStepKind::Ramp, &kRamp, "SETPOINT SECONDS", 3},
    {TStepKind::HoldRpm, &kHoldRpm, "RPM SECONDS", 3},
    {TStepKind::Sine, &kSine, "CENTER AMPLITUDE PERIOD SECONDS", 5},
    {TStepKind::Chirp, &kChirp, "CENTER AMPLITUDE F0 F1 SECONDS", 6},
    {TStepKind::Profile, &kProfile, "FILE [SPEED]", 3},
    {TStepKind::Repeat, &kRepeat, "N", 2},
    {TStepKind::End, &kEnd, "", 1},
};

// Linear search by kind. A kind that is not in the table gets the hold row, so StepText still has
// a word to print.
const TCommandInfo &infoOf(TStepKind kind)
{
    for (const TCommandInfo &c : kCommands) {
        if (c.Kind == kind)
            return c;
    }
    return kCommands[0];
}

// Returns null for any word that is not a step command, and readLine reports that word as an
// unknown command.
const TCommandInfo *commandOfWord(QStringView word)
{
    for (const TCommandInfo &c : kCommands) {
        if (word == *c.Word)
            return &c;
    }
    return nullptr;
}

// The words of one line: what precedes its comment, split at spaces and tabs.
QVector<QStringView> wordsOf(QStringView line)
{
    // Everything from the first '#' on is dropped, so no word, including a profile file name, can
    // contain '#'.
    const qsizetype comment = line.indexOf(kComment);
    if (comment >= 0)
        line = line.left(comment);
    QVector<QStringView> words;
    qsizetype from = 0;
    // The loop runs to i == size so that the last word is emitted even with no trailing separator.
    // For "hold 10 5" it cuts "hold" at i=4, "10" at i=7 and "5" at i=9, the end.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == u' ' || line[i] == u'\t') {
            // Runs of several spaces or tabs give i == from and add no empty word.
            if (i > from)
                words.append(line.mid(from, i - from));
            from = i + 1;
        }
    }
    return words;
}

// a step lasts more than 0 s; settle may be 0. The negation also refuses NaN.
bool secondsInRange(double v, bool zeroAllowed)
{
    // With zeroAllowed a settle of 0 passes, while a step of 0 s fails. NaN fails both
    // comparisons, so it is refused either way.
    const bool aboveFloor = zeroAllowed ? v >= 0.0 : v > 0.0;
    return aboveFloor && v <= kMaxStepSeconds;
}

// shown is the operand as the caller wants it printed: quoted when it comes from the text, a plain
// number when it comes from CheckProgram.
QString setPointRangeError(const QString &shown)
{
    return QStringLiteral("set-point %1 is out of range %2 to %3").arg(shown).arg(kMinSetPoint).arg(kMaxSetPoint);
}

QString secondsRangeError(const QString &shown, bool zeroAllowed)
{
    const QString maxText = PlainDecimalText(kMaxStepSeconds);
    return zeroAllowed ? QStringLiteral("seconds %1 is out of range 0 to %2").arg(shown, maxText)
                       : QStringLiteral("seconds %1 is out of range (more than 0, at most %2)").arg(shown, maxText);
}

QString quoted(QStringView word)
{
    return QLatin1Char('"') + word.toString() + QLatin1Char('"');
}

// A decimal operand named what: "" with *out set, or what is wrong. The range is (low, high]
// when lowOpen, else [low, high].
QString readDecimal(QStringView word, const char *what, double low, bool lowOpen, double high, double *out)
{
    const std::optional<double> v = ReadPlainDecimal(word);
    if (!v)
        return QStringLiteral("%1 %2 is not a number").arg(QLatin1String(what), quoted(word));
    const bool above = lowOpen ? *v > low : *v >= low;
    // Written as !(v <= high) so that a NaN value, which compares false, also takes the error
    // path.
    if (!above || !(*v <= high)) {
        // The range text follows the bound kind, e.g. "(more than 0, at most 5)" for the open form
        // or "0 to 5" for the closed one.
        const QString range = lowOpen ? QStringLiteral("(more than %1, at most %2)").arg(PlainDecimalText(low), PlainDecimalText(high))
                                      : QStringLiteral("%1 to %2").arg(PlainDecimalText(low), PlainDecimalText(high));
        return QStringLiteral("%1 %2 is out of range %3").arg(QLatin1String(what), quoted(word), range);
    }
    *out = *v + 0.0;
    return {};
}

// What is read while the lines go by: the settle time in force, where the program-wide lines
// were given, the open repeat blocks and the line of every step.
struct TReading
{
    // Starts at the default. Each settle line replaces it, and the value affects only the steps
    // read after that line.
    double Settle = kDefaultSettleSeconds;
    int FinalLine = 0;   // 0: not given yet
    int MaxLine = 0;
    int GainsLine = 0;
    QVector<int> OpenRepeats;   // index in Steps of each open repeat line
    QVector<int> StepLines;     // per entry of Steps
    // May be empty, and readProfile then keeps the step without reading its file.
    TProfileReader ReadProfile;
};

QString onceOnly(const QString &command, int *givenLine, int lineNumber)
{
    if (*givenLine > 0)
        return QStringLiteral("%1 given twice (first on line %2)").arg(command).arg(*givenLine);
    *givenLine = lineNumber;
    return {};
}

// Both limits count the command word. "hold 10" against least 3 gives "hold needs SETPOINT
// SECONDS". "end x" gives extra word "x" after end, because end's operand text is empty and the
// form is the bare command.
QString wordCountError(const QVector<QStringView> &words, const QString &command, const QString &operands, int least,
                       int most)
{
    if (words.size() < least)
        return QStringLiteral("%1 needs %2").arg(command, operands);
    if (words.size() > most) {
        const QString form = operands.isEmpty() ? command : command + QLatin1Char(' ') + operands;
        // words[most] is the first word past the allowed count.
        return QStringLiteral("extra word %1 after %2").arg(quoted(words[most]), form);
    }
    return {};
}

// Checks run in this order: word count, then once-only, then the value. A line with a bad value is
// still marked as given, but reading stops at the first error.
QString readProgramLine(const QVector<QStringView> &words, int lineNumber, TBenchProgram &program, TReading &reading)
{
    const QStringView command = words[0];
    if (command == kFinal) {
        QString error = wordCountError(words, kFinal, QStringLiteral("SETPOINT or ") + kKeep, 2, 2);
        if (error.isEmpty())
            error = onceOnly(kFinal, &reading.FinalLine, lineNumber);
        // ReadFinalWord accepts either a set-point or the word keep.
        return error.isEmpty() ? ReadFinalWord(words[1], &program.FinalSetPoint) : error;
    }
    if (command == kMaxSetPointWord) {
        QString error = wordCountError(words, kMaxSetPointWord, QStringLiteral("SETPOINT"), 2, 2);
        if (error.isEmpty())
            error = onceOnly(kMaxSetPointWord, &reading.MaxLine, lineNumber);
        return error.isEmpty() ? ReadSetPointWord(words[1], &program.MaxSetPoint) : error;
    }
    if (command == kGains) {
        QString error = wordCountError(words, kGains, QStringLiteral("KP KI"), 3, 3);
        if (error.isEmpty())
            error = onceOnly(kGains, &reading.GainsLine, lineNumber);
        if (error.isEmpty())
            error = readDecimal(words[1], "KP", 0, false, kMaxGain, &program.Kp);
        if (error.isEmpty())
            error = readDecimal(words[2], "KI", 0, false, kMaxGain, &program.Ki);
        // Either gain may be 0 alone; only both at 0 are refused.
        if (error.isEmpty() && program.Kp == 0 && program.Ki == 0)
            error = QStringLiteral("gains 0 0 would never move the set-point");
        return error;
    }
    // settle
    QString error = wordCountError(words, kSettle, QStringLiteral("SECONDS"), 2, 2);
    return error.isEmpty() ? ReadSecondsWord(words[1], true, &reading.Settle) : error;
}

// Only a hold can get here with extra words, because readStep allows up to 7 words for hold and
// exactly 3 for ramp. The full form is "hold SP S until CH < V", which is 7 words.
QString readUntil(const QVector<QStringView> &words, TBenchStep &step)
{
    const QString form = QStringLiteral("CHANNEL < VALUE or CHANNEL > VALUE");
    // A fourth word other than until is reported as an extra word after the hold's two operands.
    if (words[3] != kUntil)
        return QStringLiteral("extra word %1 after %2 SETPOINT SECONDS").arg(quoted(words[3]), kHold);
    if (words.size() != 7)
        return QStringLiteral("%1 needs %2").arg(kUntil, form);
    TUntil until;
    bool known = false;
    // The channel word must equal a Channels entry's Name exactly, with the same case.
    for (const TChannelInfo &channel : Channels) {
        if (words[4] == QLatin1String(channel.Name)) {
            until.Channel = channel.Channel;
            known = true;
        }
    }
    if (!known)
        return QStringLiteral("channel %1 is none of V, A, RPM, C").arg(quoted(words[4]));
    if (words[5] != u"<" && words[5] != u">")
        return QStringLiteral("%1 needs %2 (not %3)").arg(kUntil, form, quoted(words[5]));
    // Above records which comparison was written: true for ">", false for "<".
    until.Above = words[5] == u">";
    const std::optional<double> v = ReadPlainDecimal(words[6]);
    // ReadPlainDecimal is used here without a range, so infinite values are refused explicitly.
    if (!v || !std::isfinite(*v))
        return QStringLiteral("value %1 is not a number").arg(quoted(words[6]));
    until.Value = *v + 0.0;
    step.Until = until;
    return {};
}

// Word counts are already exact (5 for sine, 6 for chirp), so words.last() is always the seconds
// operand. A period of at least 1/kMaxWaveHz keeps a sine at or below kMaxWaveHz, and the
// amplitude must be more than 0.
QString readWave(const QVector<QStringView> &words, TBenchStep &step)
{
    QString error = readDecimal(words[1], "center", kMinSetPoint, false, kMaxSetPoint, &step.Center);
    if (error.isEmpty())
        error = readDecimal(words[2], "amplitude", 0, true, kMaxSetPoint, &step.Amplitude);
    if (step.Kind == TStepKind::Sine) {
        if (error.isEmpty())
            error = readDecimal(words[3], "period", 1 / kMaxWaveHz, false, kMaxStepSeconds, &step.Period);
    } else {
        if (error.isEmpty())
            error = readDecimal(words[3], "F0", 0, false, kMaxWaveHz, &step.F0);
        if (error.isEmpty())
            error = readDecimal(words[4], "F1", 0, false, kMaxWaveHz, &step.F1);
    }
    if (error.isEmpty())
        error = ReadSecondsWord(words.last(), false, &step.Seconds);
    if (!error.isEmpty())
        return error;
    // The rounded center becomes the step's set-point, e.g. a center of 12.4 gives 12.
    step.SetPoint = int(std::lround(step.Center));
    // The center and amplitude can each be in range while their sum is not. For example, a center
    // near kMaxSetPoint with any amplitude sends the wave above it, so the wave's own limits are
    // checked.
    if (WaveLow(step) < kMinSetPoint || WaveHigh(step) > kMaxSetPoint)
        return QStringLiteral("%1 sends %2 to %3, out of range %4 to %5")
            .arg(StepText(step))
            .arg(WaveLow(step))
            .arg(WaveHigh(step))
            .arg(kMinSetPoint)
            .arg(kMaxSetPoint);
    return {};
}

// The file name is stored exactly as written. Any resolution against a folder is up to the reader,
// as LoadProgram's reader does.
QString readProfile(const QVector<QStringView> &words, TBenchStep &step, const TReading &reading)
{
    step.ProfileFile = words[1].toString();
    if (words.size() > 2) {
        const QString error = readDecimal(words[2], "speed", 0, true, kMaxProfileSpeed, &step.Speed);
        if (!error.isEmpty())
            return error;
    }
    // With no reader the step keeps 0 seconds and no points. checkStep later reports such a step
    // as not read.
    step.Seconds = 0;
    if (!reading.ReadProfile)
        return {};
    QVector<TProfilePoint> points;
    const QString error = reading.ReadProfile(step.ProfileFile, &points);
    if (!error.isEmpty())
        return QStringLiteral("%1 %2: %3").arg(kProfile, step.ProfileFile, error);
    step.Profile = points;
    step.SetPoint = points.first().SetPoint;
    // The duration is the last point's Us divided by 1e6 and by the speed. For example, Us
    // 30000000 at speed 2 gives 15 s.
    step.Seconds = double(points.last().Us) / 1e6 / step.Speed;
    if (!secondsInRange(step.Seconds, false))
        return QStringLiteral("%1 %2 lasts %3 s at speed %4, out of range (more than 0, at most %5)")
            .arg(kProfile, step.ProfileFile, PlainDecimalText(step.Seconds), PlainDecimalText(step.Speed),
                 PlainDecimalText(kMaxStepSeconds));
    return {};
}

// Bounds come from the table with two exceptions: a profile may leave out its speed (2 words), and
// a hold may add an until clause (up to 7 words). Repeat and end are appended as steps too, so the
// block structure survives in Steps.
QString readStep(const QVector<QStringView> &words, const TCommandInfo &info, TBenchProgram &program, TReading &reading)
{
    const QString operands = QLatin1String(info.Operands);
    const int least = info.Kind == TStepKind::Profile ? 2 : info.Words;
    const int most = info.Kind == TStepKind::Hold ? 7 : info.Words;
    const QString countError = wordCountError(words, *info.Word, operands, least, most);
    if (!countError.isEmpty())
        return countError;

    TBenchStep step;
    step.Kind = info.Kind;
    // repeat and end lines have no settle time of their own
    step.SettleSeconds = step.Runs() ? reading.Settle : kDefaultSettleSeconds;
    QString error;
    switch (info.Kind) {
    case TStepKind::Hold:
    case TStepKind::Ramp:
        error = ReadSetPointWord(words[1], &step.SetPoint);
        if (error.isEmpty())
            error = ReadSecondsWord(words[2], false, &step.Seconds);
        if (error.isEmpty() && words.size() > 3)
            error = readUntil(words, step);
        break;
    case TStepKind::HoldRpm:
        // Rpm must be more than 0 and at most kMaxRpm.
        error = readDecimal(words[1], "rpm", 0, true, kMaxRpm, &step.Rpm);
        if (error.isEmpty())
            error = ReadSecondsWord(words[2], false, &step.Seconds);
        break;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        error = readWave(words, step);
        break;
    case TStepKind::Profile:
        error = readProfile(words, step, reading);
        break;
    case TStepKind::Repeat: {
        const std::optional<qint64> n = ReadWholeNumber(words[1]);
        if (!n)
            return QStringLiteral("%1 count %2 is not a whole number").arg(kRepeat, quoted(words[1]));
        if (*n < 1 || *n > kMaxRepeat)
            return QStringLiteral("%1 count %2 is out of range 1 to %3").arg(kRepeat, quoted(words[1])).arg(kMaxRepeat);
        step.Count = int(*n);
        // This index is where the repeat itself lands when it is appended below, since Steps has
        // not grown yet.
        reading.OpenRepeats.append(int(program.Steps.size()));
        break;
    }
    case TStepKind::End:
        if (reading.OpenRepeats.isEmpty())
            return QStringLiteral("%1 without %2").arg(kEnd, kRepeat);
        // If the open repeat is still the last entry, nothing was added inside its block. Then
        // StepLines.last() is that repeat's own line.
        if (reading.OpenRepeats.last() == program.Steps.size() - 1)
            return QStringLiteral("%1 block with no step (from line %2)").arg(kRepeat).arg(reading.StepLines.last());
        // The end is appended below like any step, and its block is closed here, so a nested inner
        // block closes before the outer one.
        reading.OpenRepeats.removeLast();
        break;
    }
    // A step with an error is not appended, so readLine adds no line for it and StepLines stays
    // parallel to Steps.
    if (error.isEmpty())
        program.Steps.append(step);
    return error;
}

// Reads one line's words into the program; returns what is wrong with them, or "".
QString readLine(const QVector<QStringView> &words, int lineNumber, TBenchProgram &program, TReading &reading)
{
    const QStringView command = words[0];
    if (command == kFinal || command == kMaxSetPointWord || command == kGains || command == kSettle)
        return readProgramLine(words, lineNumber, program, reading);
    const TCommandInfo *info = commandOfWord(command);
    if (!info)
        return QStringLiteral("unknown command %1 (hold, ramp, hold-rpm, sine, chirp, profile, repeat, end, settle, "
                              "final, max-setpoint or gains)")
            .arg(quoted(command));
    // A line number is recorded only when a step was added. This keeps StepLines[i] as the line of
    // Steps[i], which is how ParseProgram cites lines.
    const qsizetype before = program.Steps.size();
    const QString error = readStep(words, *info, program, reading);
    if (program.Steps.size() > before)
        reading.StepLines.append(lineNumber);
    return error;
}

TProgramParse failure(const QString &fileName, int line, const QString &what)
{
    TProgramParse result;
    result.ErrorLine = line;
    result.Error = line > 0 ? QStringLiteral("%1:%2: %3").arg(fileName, QString::number(line), what)
                            : QStringLiteral("%1: %2").arg(fileName, what);
    return result;
}

// How many steps the program runs, repeat blocks unrolled; more than kMaxRunSteps counts as
// kMaxRunSteps + 1.
qint64 runStepCount(const QVector<TBenchStep> &steps)
{
    QVector<qint64> counts{0};
    QVector<int> times;
    for (const TBenchStep &step : steps) {
        if (step.Kind == TStepKind::Repeat) {
            counts.append(0);
            times.append(step.Count);
        } else if (step.Kind == TStepKind::End && counts.size() > 1) {
            const qint64 block = std::min<qint64>(counts.takeLast() * times.takeLast(), kMaxRunSteps + 1);
            counts.last() = std::min<qint64>(counts.last() + block, kMaxRunSteps + 1);
        } else if (step.Runs()) {
            counts.last() = std::min<qint64>(counts.last() + 1, kMaxRunSteps + 1);
        }
    }
    // blocks left open count once
    qint64 total = 0;
    for (qint64 c : counts)
        total = std::min<qint64>(total + c, kMaxRunSteps + 1);
    return total;
}

// The highest set-point a step can send; 0 for a hold-rpm (held to max-setpoint as it runs).
int highestSetPoint(const TBenchStep &step)
{
    // A hold-rpm falls to the default and returns 0, so the max-setpoint checks never fail for it.
    switch (step.Kind) {
    case TStepKind::Hold:
    case TStepKind::Ramp:
        return step.SetPoint;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        return WaveHigh(step);
    case TStepKind::Profile: {
        // An empty profile gives 0.
        int high = 0;
        for (const TProfilePoint &p : step.Profile)
            high = std::max(high, p.SetPoint);
        return high;
    }
    default:
        return 0;
    }
}

QString aboveMaxError(int setPoint, int max)
{
    return QStringLiteral("set-point %1 is above %2 %3").arg(setPoint).arg(kMaxSetPointWord).arg(max);
}

} // namespace

// The byte-order mark is stripped once, and lines are split at '\n' with a trailing '\r' dropped,
// so CRLF files read the same way. Blank and comment-only lines are skipped but still counted, so
// line numbers match the file. The first bad line ends the parse.
TProgramParse ParseProgram(const QString &text, const QString &fileName, const TProfileReader &readProfile)
{
    QStringView all(text);
    if (all.startsWith(kByteOrderMark))
        all = all.mid(1);

    TBenchProgram program;
    TReading reading;
    reading.ReadProfile = readProfile;
    int lineNumber = 0;
    for (QStringView line : all.split(u'\n')) {
        ++lineNumber;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QVector<QStringView> words = wordsOf(line);
        if (words.isEmpty())
            continue;
        const QString error = readLine(words, lineNumber, program, reading);
        if (!error.isEmpty())
            return failure(fileName, lineNumber, error);
    }
    // An unclosed repeat is reported at the line of the innermost open repeat. Its Steps index is
    // looked up in StepLines.
    if (!reading.OpenRepeats.isEmpty())
        return failure(fileName, reading.StepLines[reading.OpenRepeats.last()], QStringLiteral("%1 without %2").arg(kRepeat, kEnd));
    if (runStepCount(program.Steps) == 0)
        return failure(fileName, 0, QStringLiteral("no hold or ramp step"));
    if (runStepCount(program.Steps) > kMaxRunSteps)
        return failure(fileName, 0, QStringLiteral("it runs more than %1 steps").arg(kMaxRunSteps));
    // This check waits until every line is read because max-setpoint may come after the steps it
    // bounds. StepLines[i] names the line of the offending step.
    for (int i = 0; i < program.Steps.size(); ++i) {
        const int high = highestSetPoint(program.Steps[i]);
        if (high > program.MaxSetPoint)
            return failure(fileName, reading.StepLines[i], aboveMaxError(high, program.MaxSetPoint));
    }
    // keep sends no set-point, so it is exempt from the max check.
    if (program.FinalSetPoint != kKeepSetPoint && program.FinalSetPoint > program.MaxSetPoint)
        return failure(fileName, reading.FinalLine, kFinal + QLatin1Char(' ') + aboveMaxError(program.FinalSetPoint, program.MaxSetPoint));

    TProgramParse result;
    result.Ok = true;
    result.Program = program;
    return result;
}

// The file is read up to kMaxProgramFileSize. Profile names are resolved against the program
// file's absolute folder, and QDir::filePath leaves an absolute name as it is.
TProgramParse LoadProgram(const QString &fileName)
{
    QString why;
    const std::optional<QByteArray> bytes = ReadSmallFile(fileName, kMaxProgramFileSize, &why);
    if (!bytes)
        return failure(fileName, 0, QStringLiteral("cannot be read: ") + why);
    const QDir folder = QFileInfo(fileName).absoluteDir();
    const TProfileReader reader = [folder](const QString &file, QVector<TProfilePoint> *points) {
        return ReadProfileFile(folder.filePath(file), points);
    };
    // The bytes are decoded as UTF-8 before parsing.
    return ParseProgram(QString::fromUtf8(*bytes), fileName, reader);
}

// Repeat and end entries are left out of the output. At each end, the block's already expanded
// steps are appended count-1 more times, so inner blocks unroll before the blocks that contain
// them. A stray end is skipped, and a block still open at the end appears once, as in
// runStepCount. Copying stops once the output passes kMaxRunSteps.
QVector<TBenchStep> ExpandProgram(const TBenchProgram &program)
{
    // each open block: where its steps start in the output, and how often it runs
    QVector<QPair<qsizetype, int>> open;
    QVector<TBenchStep> out;
    for (const TBenchStep &step : program.Steps) {
        if (step.Kind == TStepKind::Repeat) {
            open.append({out.size(), step.Count});
        } else if (step.Kind == TStepKind::End) {
            if (open.isEmpty())
                continue;
            const auto [from, count] = open.takeLast();
            // The block is copied out before appending, so later copies do not include earlier
            // ones. For example, [a,b] with count 3 gives a,b,a,b,a,b.
            const QVector<TBenchStep> block = out.mid(from);
            for (int i = 1; i < count && out.size() <= kMaxRunSteps; ++i)
                out += block;
        } else {
            out.append(step);
        }
        if (out.size() > kMaxRunSteps)
            break;
    }
    return out;
}

// The range is checked on the 64-bit value before narrowing, so the cast to int cannot wrap.
QString ReadSetPointWord(QStringView word, int *out)
{
    const std::optional<qint64> v = ReadWholeNumber(word);
    if (!v)
        return QStringLiteral("set-point %1 is not a whole number").arg(quoted(word));
    if (!IsSetPoint(*v))
        return setPointRangeError(quoted(word));
    *out = static_cast<int>(*v);
    return {};
}

// zeroAllowed is true only for settle, as in secondsInRange.
QString ReadSecondsWord(QStringView word, bool zeroAllowed, double *out)
{
    const std::optional<double> v = ReadPlainDecimal(word);
    if (!v)
        return QStringLiteral("seconds %1 is not a number").arg(quoted(word));
    if (!secondsInRange(*v, zeroAllowed))
        return secondsRangeError(quoted(word), zeroAllowed);
    *out = *v + 0.0;   // "-0" for settle is 0
    return {};
}

// keep is tested before parsing a number and maps to the kKeepSetPoint value.
QString ReadFinalWord(QStringView word, int *out)
{
    if (word == kKeep) {
        *out = kKeepSetPoint;
        return {};
    }
    const std::optional<qint64> v = ReadWholeNumber(word);
    if (!v)
        return QStringLiteral("%1 set-point %2 is neither a whole number nor %3").arg(kFinal, quoted(word), kKeep);
    if (!IsSetPoint(*v))
        return kFinal + QLatin1Char(' ') + setPointRangeError(quoted(word));
    *out = static_cast<int>(*v);
    return {};
}

// The inverse of ReadFinalWord: kKeepSetPoint prints as keep, and any other value prints as its
// number.
QString FinalWord(int finalSetPoint)
{
    return finalSetPoint == kKeepSetPoint ? kKeep : QString::number(finalSetPoint);
}

// Rebuilds a step's line in the same word order the parser reads. ProgramText and error messages
// use it. A profile at speed 1 leaves the speed out, and an until clause is added only for hold
// and ramp.
QString StepText(const TBenchStep &step)
{
    const QString command = *infoOf(step.Kind).Word;
    const auto n = [](double v) { return PlainDecimalText(v); };
    switch (step.Kind) {
    case TStepKind::Hold:
    case TStepKind::Ramp: {
        QString text = QStringLiteral("%1 %2 %3").arg(command).arg(step.SetPoint).arg(n(step.Seconds));
        if (step.Until)
            text += QStringLiteral(" %1 %2 %3 %4")
                        .arg(kUntil, QLatin1String(Channels[step.Until->Channel].Name),
                             step.Until->Above ? QStringLiteral(">") : QStringLiteral("<"), n(step.Until->Value));
        return text;
    }
    case TStepKind::HoldRpm:
        return QStringLiteral("%1 %2 %3").arg(command, n(step.Rpm), n(step.Seconds));
    case TStepKind::Sine:
        return QStringLiteral("%1 %2 %3 %4 %5").arg(command, n(step.Center), n(step.Amplitude), n(step.Period), n(step.Seconds));
    case TStepKind::Chirp:
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(command, n(step.Center), n(step.Amplitude), n(step.F0), n(step.F1), n(step.Seconds));
    case TStepKind::Profile:
        return step.Speed == 1 ? QStringLiteral("%1 %2").arg(command, step.ProfileFile)
                               : QStringLiteral("%1 %2 %3").arg(command, step.ProfileFile, n(step.Speed));
    case TStepKind::Repeat:
        return QStringLiteral("%1 %2").arg(command).arg(step.Count);
    case TStepKind::End:
        return command;
    }
    // Reached only for a kind the switch does not cover. The word is then hold's, from infoOf's
    // fallback.
    return command;
}

// max-setpoint and gains are written only when they differ from the defaults. A settle line is
// written only when a running step's settle differs from the one in force, starting from the
// default as TReading does. Each open repeat indents by two spaces.
QString ProgramText(const TBenchProgram &program)
{
    QString text;
    if (program.MaxSetPoint != kMaxSetPoint)
        text += kMaxSetPointWord + QLatin1Char(' ') + QString::number(program.MaxSetPoint) + QLatin1Char('\n');
    if (program.Kp != kDefaultKp || program.Ki != kDefaultKi)
        text += QStringLiteral("%1 %2 %3\n").arg(kGains, PlainDecimalText(program.Kp), PlainDecimalText(program.Ki));
    double settle = kDefaultSettleSeconds;
    int depth = 0;
    for (const TBenchStep &step : program.Steps) {
        if (step.Kind == TStepKind::End)
            depth = std::max(0, depth - 1);
        const QString indent = kIndent.repeated(depth);
        // Repeat and end steps are left out of this comparison because readStep gives them the
        // default settle, not the one in force.
        if (step.Runs() && step.SettleSeconds != settle) {
            settle = step.SettleSeconds;
            text += indent + kSettle + QLatin1Char(' ') + PlainDecimalText(settle) + QLatin1Char('\n');
        }
        text += indent + StepText(step) + QLatin1Char('\n');
        if (step.Kind == TStepKind::Repeat)
            ++depth;
    }
    // last, as what the program does last; the minimum is what a file without one ends with
    if (program.FinalSetPoint != kMinSetPoint)
        text += kFinal + QLatin1Char(' ') + FinalWord(program.FinalSetPoint) + QLatin1Char('\n');
    return text;
}

// Writes ProgramText as UTF-8 through ReplaceFile and returns its result.
bool SaveProgram(const QString &fileName, const TBenchProgram &program, QString *why)
{
    return ReplaceFile(fileName, ProgramText(program).toUtf8(), why);
}

namespace {

// Applies the parser's rules to one step that may have been built without the parser, returning ""
// or a message. Its checks add a few the parser cannot need, such as a known kind and a finite
// until value.
QString checkStep(const TBenchStep &step, const TBenchProgram &program)
{
    const QString text = StepText(step);
    if ((step.Kind == TStepKind::Hold || step.Kind == TStepKind::Ramp) && !IsSetPoint(step.SetPoint))
        return setPointRangeError(QString::number(step.SetPoint));
    if (!secondsInRange(step.Seconds, false)) {
        // A profile read with no reader keeps 0 seconds and no points. It is reported as not read
        // rather than as a seconds range.
        if (step.Kind == TStepKind::Profile && step.Profile.isEmpty())
            return QStringLiteral("%1 %2 has not been read").arg(kProfile, step.ProfileFile);
        return secondsRangeError(PlainDecimalText(step.Seconds), false);
    }
    if (!secondsInRange(step.SettleSeconds, true))
        return QStringLiteral("settle ") + secondsRangeError(PlainDecimalText(step.SettleSeconds), true);
    switch (step.Kind) {
    case TStepKind::Hold:
    case TStepKind::Ramp:
        // Refuses an until on a ramp, which the parser's word count already prevents.
        if (step.Until && (step.Kind != TStepKind::Hold || !std::isfinite(step.Until->Value)))
            return text + QStringLiteral(": until only after a hold, with a number");
        break;
    case TStepKind::HoldRpm:
        if (!(step.Rpm > 0 && step.Rpm <= kMaxRpm))
            return text + QStringLiteral(": rpm out of range");
        break;
    case TStepKind::Sine:
    case TStepKind::Chirp:
        // Also requires the value WavePhase gives at the step's end to be finite.
        if (WaveLow(step) < kMinSetPoint || WaveHigh(step) > kMaxSetPoint || !std::isfinite(WavePhase(step, step.Seconds)))
            return QStringLiteral("%1 sends %2 to %3, out of range %4 to %5")
                .arg(text)
                .arg(WaveLow(step))
                .arg(WaveHigh(step))
                .arg(kMinSetPoint)
                .arg(kMaxSetPoint);
        // Written negated so that NaN periods or frequencies fail too. The sine bound matches the
        // parser's period floor of 1/kMaxWaveHz.
        if (step.Kind == TStepKind::Sine ? !(step.Period >= 1 / kMaxWaveHz)
                                          : !(step.F0 >= 0 && step.F1 >= 0 && step.F0 <= kMaxWaveHz && step.F1 <= kMaxWaveHz))
            return text + QStringLiteral(": frequency out of range 0 to %1 Hz").arg(PlainDecimalText(kMaxWaveHz));
        break;
    case TStepKind::Profile:
        for (const TProfilePoint &p : step.Profile) {
            if (!IsSetPoint(p.SetPoint))
                return text + QStringLiteral(": ") + setPointRangeError(QString::number(p.SetPoint));
        }
        if (step.Profile.isEmpty() || !(step.Speed > 0))
            return QStringLiteral("%1 %2 has not been read").arg(kProfile, step.ProfileFile);
        break;
    case TStepKind::Repeat:
    case TStepKind::End:
        break;
    }
    // The final max-setpoint check for every kind. A hold-rpm gives 0 here and always passes.
    const int high = highestSetPoint(step);
    if (high > program.MaxSetPoint)
        return aboveMaxError(high, program.MaxSetPoint);
    return {};
}

} // namespace

// Program-wide values are checked first, then each step in order, then block balance, run count
// and final. Step numbers count only entries that are not repeat or end, starting at 1. Unlike
// runStepCount and ExpandProgram, a stray end is an error here.
QString CheckProgram(const TBenchProgram &program)
{
    if (program.Steps.isEmpty())
        return QStringLiteral("no hold or ramp step");
    if (!IsSetPoint(program.MaxSetPoint))
        return kMaxSetPointWord + QLatin1Char(' ') + setPointRangeError(QString::number(program.MaxSetPoint));
    if (!(program.Kp >= 0 && program.Kp <= kMaxGain && program.Ki >= 0 && program.Ki <= kMaxGain))
        return QStringLiteral("gains out of range 0 to %1").arg(PlainDecimalText(kMaxGain));
    int depth = 0;
    int number = 0;
    for (const TBenchStep &step : program.Steps) {
        if (step.Kind == TStepKind::Repeat) {
            if (step.Count < 1 || step.Count > kMaxRepeat)
                return QStringLiteral("%1 count %2 is out of range 1 to %3").arg(kRepeat).arg(step.Count).arg(kMaxRepeat);
            ++depth;
            continue;
        }
        if (step.Kind == TStepKind::End) {
            if (--depth < 0)
                return QStringLiteral("%1 without %2").arg(kEnd, kRepeat);
            continue;
        }
        ++number;
        // Kinds outside 0 to End's value are refused before checkStep and StepText switch on them.
        if (int(step.Kind) < 0 || int(step.Kind) > int(TStepKind::End))
            return QStringLiteral("step %1: unknown command").arg(number);
        const QString fault = checkStep(step, program);
        if (!fault.isEmpty())
            return QStringLiteral("step %1: %2").arg(number).arg(fault);
    }
    if (depth > 0)
        return QStringLiteral("%1 without %2").arg(kRepeat, kEnd);
    if (runStepCount(program.Steps) == 0)
        return QStringLiteral("no hold or ramp step");
    if (runStepCount(program.Steps) > kMaxRunSteps)
        return QStringLiteral("it runs more than %1 steps").arg(kMaxRunSteps);
    // final must be keep or a valid set-point no higher than max-setpoint.
    if (program.FinalSetPoint != kKeepSetPoint && !IsSetPoint(program.FinalSetPoint))
        return kFinal + QLatin1Char(' ') + setPointRangeError(QString::number(program.FinalSetPoint));
    if (program.FinalSetPoint != kKeepSetPoint && program.FinalSetPoint > program.MaxSetPoint)
        return kFinal + QLatin1Char(' ') + aboveMaxError(program.FinalSetPoint, program.MaxSetPoint);
    return {};
}
