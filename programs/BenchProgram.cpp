// Bench programs read from text and written back.
#include "programs/BenchProgram.h"

#include "base/DecimalText.h"
#include "base/TextFile.h"

#include <QStringView>

namespace {

const QString kHold = QStringLiteral("hold");
const QString kRamp = QStringLiteral("ramp");
const QString kSettle = QStringLiteral("settle");
const QString kFinal = QStringLiteral("final");
const QString kKeep = QStringLiteral("keep");
constexpr QChar kComment = u'#';
constexpr QChar kByteOrderMark = QChar(0xFEFF);   // some editors start UTF-8 files with it

QString commandOf(TStepKind kind)
{
    return kind == TStepKind::Hold ? kHold : kRamp;
}

// The words of one line: what precedes its comment, split at spaces and tabs.
QVector<QStringView> wordsOf(QStringView line)
{
    const qsizetype comment = line.indexOf(kComment);
    if (comment >= 0)
        line = line.left(comment);
    QVector<QStringView> words;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == u' ' || line[i] == u'\t') {
            if (i > from)
                words.append(line.mid(from, i - from));
            from = i + 1;
        }
    }
    return words;
}

// hold and ramp last more than 0 s; settle may be 0. The negation also refuses NaN.
bool secondsInRange(double v, bool zeroAllowed)
{
    const bool aboveFloor = zeroAllowed ? v >= 0.0 : v > 0.0;
    return aboveFloor && v <= kMaxStepSeconds;
}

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

// What is read while the lines go by: the settle time in force and where final was given.
struct TReading
{
    double Settle = kDefaultSettleSeconds;
    int FinalLine = 0;   // 0: no final line yet
};

QString readFinal(const QVector<QStringView> &words, int lineNumber, TBenchProgram &program, TReading &reading)
{
    const QString operands = QStringLiteral("SETPOINT or ") + kKeep;
    if (words.size() < 2)
        return QStringLiteral("%1 needs %2").arg(kFinal, operands);
    if (words.size() > 2)
        return QStringLiteral("extra word %1 after %2 %3").arg(quoted(words[2]), kFinal, operands);
    if (reading.FinalLine > 0)
        return QStringLiteral("%1 given twice (first on line %2)").arg(kFinal).arg(reading.FinalLine);
    reading.FinalLine = lineNumber;
    return ReadFinalWord(words[1], &program.FinalSetPoint);
}

// Reads one line's words into the program; returns what is wrong with them, or "".
QString readLine(const QVector<QStringView> &words, int lineNumber, TBenchProgram &program, TReading &reading)
{
    const QStringView command = words[0];
    if (command == kFinal)
        return readFinal(words, lineNumber, program, reading);
    const bool isStep = command == kHold || command == kRamp;
    if (!isStep && command != kSettle)
        return QStringLiteral("unknown command %1 (hold, ramp, settle or final)").arg(quoted(command));

    const QString operands = isStep ? QStringLiteral("SETPOINT SECONDS") : QStringLiteral("SECONDS");
    const int wordCount = isStep ? 3 : 2;
    if (words.size() < wordCount)
        return QStringLiteral("%1 needs %2").arg(command, operands);
    if (words.size() > wordCount)
        return QStringLiteral("extra word %1 after %2 %3").arg(quoted(words[wordCount]), command, operands);

    if (!isStep)
        return ReadSecondsWord(words[1], true, &reading.Settle);

    TBenchStep step;
    step.Kind = command == kHold ? TStepKind::Hold : TStepKind::Ramp;
    step.SettleSeconds = reading.Settle;
    QString error = ReadSetPointWord(words[1], &step.SetPoint);
    if (error.isEmpty())
        error = ReadSecondsWord(words[2], false, &step.Seconds);
    if (error.isEmpty())
        program.Steps.append(step);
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

} // namespace

TProgramParse ParseProgram(const QString &text, const QString &fileName)
{
    QStringView all(text);
    if (all.startsWith(kByteOrderMark))
        all = all.mid(1);

    TBenchProgram program;
    TReading reading;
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
    if (program.Steps.isEmpty())
        return failure(fileName, 0, QStringLiteral("no hold or ramp step"));

    TProgramParse result;
    result.Ok = true;
    result.Program = program;
    return result;
}

TProgramParse LoadProgram(const QString &fileName)
{
    QString why;
    const std::optional<QByteArray> bytes = ReadSmallFile(fileName, kMaxProgramFileSize, &why);
    if (!bytes)
        return failure(fileName, 0, QStringLiteral("cannot be read: ") + why);
    return ParseProgram(QString::fromUtf8(*bytes), fileName);
}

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

QString FinalWord(int finalSetPoint)
{
    return finalSetPoint == kKeepSetPoint ? kKeep : QString::number(finalSetPoint);
}

QString StepText(const TBenchStep &step)
{
    return QStringLiteral("%1 %2 %3").arg(commandOf(step.Kind)).arg(step.SetPoint).arg(PlainDecimalText(step.Seconds));
}

QString ProgramText(const TBenchProgram &program)
{
    QString text;
    double settle = kDefaultSettleSeconds;
    for (const TBenchStep &step : program.Steps) {
        if (step.SettleSeconds != settle) {
            settle = step.SettleSeconds;
            text += kSettle + QLatin1Char(' ') + PlainDecimalText(settle) + QLatin1Char('\n');
        }
        text += StepText(step) + QLatin1Char('\n');
    }
    // last, as what the program does last; the minimum is what a file without one ends with
    if (program.FinalSetPoint != kMinSetPoint)
        text += kFinal + QLatin1Char(' ') + FinalWord(program.FinalSetPoint) + QLatin1Char('\n');
    return text;
}

bool SaveProgram(const QString &fileName, const TBenchProgram &program, QString *why)
{
    return ReplaceFile(fileName, ProgramText(program).toUtf8(), why);
}

QString CheckProgram(const TBenchProgram &program)
{
    if (program.Steps.isEmpty())
        return QStringLiteral("no hold or ramp step");
    for (int i = 0; i < program.Steps.size(); ++i) {
        const TBenchStep &step = program.Steps[i];
        const QString where = QStringLiteral("step %1: ").arg(i + 1);
        if (step.Kind != TStepKind::Hold && step.Kind != TStepKind::Ramp)
            return where + QStringLiteral("unknown command");
        if (!IsSetPoint(step.SetPoint))
            return where + setPointRangeError(QString::number(step.SetPoint));
        if (!secondsInRange(step.Seconds, false))
            return where + secondsRangeError(PlainDecimalText(step.Seconds), false);
        if (!secondsInRange(step.SettleSeconds, true))
            return where + QStringLiteral("settle ") + secondsRangeError(PlainDecimalText(step.SettleSeconds), true);
    }
    if (program.FinalSetPoint != kKeepSetPoint && !IsSetPoint(program.FinalSetPoint))
        return kFinal + QLatin1Char(' ') + setPointRangeError(QString::number(program.FinalSetPoint));
    return {};
}
