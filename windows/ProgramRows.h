// The rows of the bench-program editor: hold, ramp and settle lines in the order the user
// arranges them, and the program they make. A settle row sets the settle time of the steps
// below it, as a settle line does in a program file. Lines the table does not edit cell by cell
// (hold-rpm, sine, chirp, profile, a hold with until, repeat and end) are rows of their own that
// show their line whole and are written back as read; they can be moved and deleted.
#pragma once

#include "programs/BenchProgram.h"

#include <QString>
#include <QVector>

#include <optional>

enum class TRowCommand { Hold, Ramp, Settle, Line };

constexpr double kNewStepSeconds = 10.0;   // a new step when there is none above to copy

struct TProgramRow
{
    TRowCommand Command = TRowCommand::Hold;
    // Kept while the row is a settle, so that it comes back when the row is a step again.
    int SetPoint = kMinSetPoint;
    double Seconds = kNewStepSeconds;
    std::optional<TBenchStep> Line;   // a Line row's step, its settle time set by the rows above

    bool IsStep() const { return Command == TRowCommand::Line ? Line && Line->Runs() : Command != TRowCommand::Settle; }
    bool operator==(const TProgramRow &o) const
    {
        return Command == o.Command && SetPoint == o.SetPoint && Seconds == o.Seconds && Line == o.Line;
    }
    bool operator!=(const TProgramRow &o) const { return !(*this == o); }
};

// The command's word in program files and in the editor: "hold", "ramp", "settle" ("" for a
// Line row, which shows its step's text).
QString CommandWord(TRowCommand command);
// The command a word names; false when it names none.
bool CommandOfWord(const QString &word, TRowCommand *command);

// The rows that show a program: a settle row wherever the settle time in force changes, as
// ProgramText writes the file, then one row per step.
QVector<TProgramRow> RowsOfProgram(const TBenchProgram &program);
// The program the rows make. A settle row after the last step sets nothing and is left out,
// as a file would lose it when written.
TBenchProgram ProgramOfRows(const QVector<TProgramRow> &rows);

// Per row, its step number from 1 as CheckProgram counts steps (in file order; the runner numbers
// a repeated block's steps as they run); 0 for a settle, repeat or end row.
QVector<int> StepNumbers(const QVector<TProgramRow> &rows);
// The row of a step number; -1 when there is no such step.
int RowOfStep(const QVector<TProgramRow> &rows, int step);
// The step a fault of CheckProgram names ("step 3: ..."); 0 when it names none.
int StepOfFault(const QString &fault);

// What the user types into a row's set-point or seconds, or as the final set-point, read as
// the word of a program line: "" with the value set, or why it is refused in the words of a
// program file's error ("seconds \"1,5\" is not a number"). Spaces and tabs around the text
// are no part of it, as around a word of a line; nothing else is dropped or read loosely.
QString ReadSetPointText(const QString &text, int *setPoint);
// The range is that of the row's command: a settle may be 0 s, a hold or ramp may not.
QString ReadSecondsText(TRowCommand command, const QString &text, double *seconds);
// A set-point or "keep" (kKeepSetPoint).
QString ReadFinalText(const QString &text, int *finalSetPoint);

// The row "Add step" puts below row after (-1: before the first): a hold with the set-point
// and seconds of the nearest step at or above it, or of the first step when none is above.
TProgramRow NewRowAfter(const QVector<TProgramRow> &rows, int after);
