// Bench programs: the steps a bench user runs again and again (hold the throttle at 20, then
// ramp to 40, ...), read from and written to text files, one step per line.
//
//   # comment (also after a step)      hold SETPOINT SECONDS
//   settle SECONDS                     ramp SETPOINT SECONDS
//   final SETPOINT  or  final keep
//
// Set-points are whole numbers 1..99 (the engine's throttle); seconds are plain decimals with a
// point, more than 0 and at most a day for hold and ramp, 0 to a day for settle. A final line,
// at most one and anywhere in the file, is no step: it names the set-point sent when the
// program ends or is stopped (the minimum without one), or keeps the last one.
#pragma once

#include "acquisition/SetPoint.h"

#include <QString>
#include <QStringView>
#include <QVector>

constexpr const char *kProgramsFolder = "programs";   // in the program's folder
constexpr double kMaxStepSeconds = 24 * 60 * 60;
constexpr double kDefaultSettleSeconds = 2.0;   // before any settle line
constexpr qint64 kMaxProgramFileSize = 1024 * 1024;   // larger is no program (a recording, say)

enum class TStepKind { Hold, Ramp };

struct TBenchStep
{
    TStepKind Kind = TStepKind::Hold;
    int SetPoint = kMinSetPoint;
    double Seconds = 1.0;
    // The first seconds of a hold left out of its summary: the settle line in force at this step.
    double SettleSeconds = kDefaultSettleSeconds;

    bool operator==(const TBenchStep &o) const
    {
        return Kind == o.Kind && SetPoint == o.SetPoint && Seconds == o.Seconds && SettleSeconds == o.SettleSeconds;
    }
    bool operator!=(const TBenchStep &o) const { return !(*this == o); }
};

// A program's last byte, sent when it ends or is stopped (not after a trip, which sent the
// minimum already, nor when the hand or a lost device ended it): the engine is left at rest
// unless the program asks otherwise.
constexpr int kKeepSetPoint = kNoSetPoint;   // "final keep": the last set-point stays

struct TBenchProgram
{
    QVector<TBenchStep> Steps;   // numbered 1, 2, ... over this vector
    int FinalSetPoint = kMinSetPoint;   // 1..99 from a "final" line, or kKeepSetPoint

    bool operator==(const TBenchProgram &o) const { return Steps == o.Steps && FinalSetPoint == o.FinalSetPoint; }
    bool operator!=(const TBenchProgram &o) const { return !(*this == o); }
};

struct TProgramParse
{
    bool Ok = false;
    TBenchProgram Program;   // empty unless Ok
    // "FILE:LINE: what is wrong" for the first wrong line, "FILE: what is wrong" when the
    // fault is the whole file's (no step, cannot be read)
    QString Error;
    int ErrorLine = 0;       // 1-based line of the error; 0 for the whole file
};

// Reads program text; fileName only names it in the error.
TProgramParse ParseProgram(const QString &text, const QString &fileName);
// Reads a UTF-8 program file of at most kMaxProgramFileSize bytes.
TProgramParse LoadProgram(const QString &fileName);

// The words of a line read as ParseProgram reads them: "" with *out set, or what is wrong in
// the words of its errors, without "FILE:LINE: " (set-point "1,5" is not a whole number).
QString ReadSetPointWord(QStringView word, int *out);
// Seconds of a hold or ramp (zeroAllowed false) or of a settle (true).
QString ReadSecondsWord(QStringView word, bool zeroAllowed, double *out);
// The operand of a final line: a set-point, or "keep" for kKeepSetPoint.
QString ReadFinalWord(QStringView word, int *out);
// The operand of a final line as it is written: "keep" or the set-point.
QString FinalWord(int finalSetPoint);

// One step as a line of program text: "hold 20 30", "ramp 40 2.5".
QString StepText(const TBenchStep &step);
// The whole program as text that ParseProgram reads back to the same program: a settle line
// wherever the settle time in force changes, one line per step, then a final line unless the
// final set-point is the minimum; '\n' line ends. Comments of the file it was read from, and a
// "final 1" said outright, are not kept.
QString ProgramText(const TBenchProgram &program);
// Writes ProgramText to the file through a temporary file; false and *why when it failed.
bool SaveProgram(const QString &fileName, const TBenchProgram &program, QString *why);

// What is wrong with a program built by other means than parsing (the step editor): "" when
// it can run, otherwise the first fault as "step N: ...", "no hold or ramp step" or
// "final set-point N is out of range 1 to 99" (kKeepSetPoint is no fault).
QString CheckProgram(const TBenchProgram &program);
