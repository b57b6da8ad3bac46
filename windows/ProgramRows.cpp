// Editor rows and the program they make.
#include "windows/ProgramRows.h"

#include <QRegularExpression>

namespace {

struct CommandName
{
    TRowCommand Command;
    const char *Word;
};
// One table serves both directions. Line has no entry, so CommandWord(Line) is empty and no word
// parses to Line.
const CommandName kCommands[] = {
    {TRowCommand::Hold, "hold"},
    {TRowCommand::Ramp, "ramp"},
    {TRowCommand::Settle, "settle"},
};

TProgramRow stepRow(const TBenchStep &step)
{
    // Only a hold without until, or a ramp, becomes an editable row. Any other step becomes a Line
    // row that keeps the whole step.
    const bool plain = (step.Kind == TStepKind::Hold && !step.Until) || step.Kind == TStepKind::Ramp;
    if (!plain)
        return {TRowCommand::Line, step.SetPoint, step.Seconds, step};
    return {step.Kind == TStepKind::Hold ? TRowCommand::Hold : TRowCommand::Ramp, step.SetPoint, step.Seconds, {}};
}

// The text without the spaces and tabs around it, which separate the words of a program line.
QStringView wordOf(const QString &text)
{
    QStringView word(text);
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Only spaces and tabs are trimmed: " 40\t" gives "40", but "40\n" keeps its newline.
    while (!word.isEmpty() && isBlank(word.front()))
        word = word.mid(1);
    while (!word.isEmpty() && isBlank(word.back()))
        word.chop(1);
    return word;
}

} // namespace

QString CommandWord(TRowCommand command)
{
    for (const CommandName &c : kCommands) {
        if (c.Command == command)
            return QLatin1String(c.Word);
    }
    return {};
}

bool CommandOfWord(const QString &word, TRowCommand *command)
{
    for (const CommandName &c : kCommands) {
        if (word == QLatin1String(c.Word)) {
            *command = c.Command;
            return true;
        }
    }
    return false;
}

QVector<TProgramRow> RowsOfProgram(const TBenchProgram &program)
{
    QVector<TProgramRow> rows;
    // Starting from the default means steps that keep the default settle time get no settle row.
    double settle = kDefaultSettleSeconds;
    for (const TBenchStep &step : program.Steps) {
        // Settle times 3, 3, then the default give: settle 3, step, step, settle default, step.
        // Steps that do not run never cause a settle row.
        if (step.Runs() && step.SettleSeconds != settle) {
            settle = step.SettleSeconds;
            // the set-point of the step it precedes, should the user make the row a step
            rows.append({TRowCommand::Settle, step.SetPoint, settle, {}});
        }
        rows.append(stepRow(step));
    }
    return rows;
}

TBenchProgram ProgramOfRows(const QVector<TProgramRow> &rows)
{
    TBenchProgram program;
    double settle = kDefaultSettleSeconds;
    for (const TProgramRow &row : rows) {
        if (row.Command == TRowCommand::Line) {
            // A Line row without a step writes nothing.
            if (!row.Line)
                continue;
            TBenchStep step = *row.Line;
            // A running Line step takes its settle time from the rows above, not the value it was
            // read with.
            if (step.Runs())
                step.SettleSeconds = settle;
            program.Steps.append(step);
            continue;
        }
        if (!row.IsStep()) {
            // A settle row only sets the time used by the steps after it.
            settle = row.Seconds;
            continue;
        }
        TBenchStep step;
        step.Kind = row.Command == TRowCommand::Hold ? TStepKind::Hold : TStepKind::Ramp;
        step.SetPoint = row.SetPoint;
        step.Seconds = row.Seconds;
        step.SettleSeconds = settle;
        program.Steps.append(step);
    }
    return program;
}

QVector<int> StepNumbers(const QVector<TProgramRow> &rows)
{
    QVector<int> numbers;
    numbers.reserve(rows.size());
    int step = 0;
    for (const TProgramRow &row : rows)
        numbers.append(row.IsStep() ? ++step : 0);
    return numbers;
}

int RowOfStep(const QVector<TProgramRow> &rows, int step)
{
    // Without this guard, step 0 would find the first row that is not a step.
    if (step < 1)
        return -1;
    // indexOf gives -1 when no row has that number.
    return StepNumbers(rows).indexOf(step);
}

int StepOfFault(const QString &fault)
{
    static const QRegularExpression stepPrefix(QStringLiteral("^step (\\d+): "));
    const QRegularExpressionMatch match = stepPrefix.match(fault);
    // The match is anchored at the start: "step 3: ..." gives 3. Digits too large for an int also
    // give 0 from toInt.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString ReadSetPointText(const QString &text, int *setPoint)
{
    return ReadSetPointWord(wordOf(text), setPoint);
}

QString ReadSecondsText(TRowCommand command, const QString &text, double *seconds)
{
    return ReadSecondsWord(wordOf(text), command == TRowCommand::Settle, seconds);
}

QString ReadFinalText(const QString &text, int *finalSetPoint)
{
    return ReadFinalWord(wordOf(text), finalSetPoint);
}

TProgramRow NewRowAfter(const QVector<TProgramRow> &rows, int after)
{
    // A position past the end is clamped to the last row. -1 skips the first loop, so the first
    // step is copied.
    const int last = std::min(after, int(rows.size()) - 1);
    // Only hold and ramp rows are copied; Line rows never are, even when they run.
    const auto copies = [](const TProgramRow &row) {
        return row.Command == TRowCommand::Hold || row.Command == TRowCommand::Ramp;
    };
    for (int i = last; i >= 0; --i) {
        if (copies(rows[i]))
            return {TRowCommand::Hold, rows[i].SetPoint, rows[i].Seconds, {}};
    }
    for (const TProgramRow &row : rows) {
        if (copies(row))
            return {TRowCommand::Hold, row.SetPoint, row.Seconds, {}};
    }
    // With no step anywhere, the default row is used: a hold at kMinSetPoint for kNewStepSeconds.
    return {};
}
