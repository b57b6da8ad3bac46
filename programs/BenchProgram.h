// Bench programs: the steps a bench user runs again and again (hold the throttle at 20, then
// ramp to 40, ...), read from and written to text files, one step per line.
//
//   # comment (also after a step)      hold SETPOINT SECONDS [until CHANNEL < VALUE | > VALUE]
//   settle SECONDS                     ramp SETPOINT SECONDS
//   final SETPOINT  or  final keep     hold-rpm RPM SECONDS
//   max-setpoint SETPOINT              sine CENTER AMPLITUDE PERIOD SECONDS
//   gains KP KI                        chirp CENTER AMPLITUDE F0 F1 SECONDS
//   repeat N ... end                   profile FILE [SPEED]
//
// Set-points are whole numbers 1..99 (the engine's throttle); seconds are plain decimals with a
// point, more than 0 and at most a day for a step, 0 to a day for settle. A final line,
// at most one and anywhere in the file, is no step: it names the set-point sent when the
// program ends or is stopped (the minimum without one), or keeps the last one. max-setpoint
// and gains, at most once each and anywhere, are the program's too: the highest set-point any
// step may send, and the hold-rpm controller's gains. repeat blocks nest; their steps are
// numbered as they run.
#pragma once

#include "acquisition/Channel.h"
#include "acquisition/SetPoint.h"

#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>
#include <optional>

constexpr const char *kProgramsFolder = "programs";   // in the program's folder
constexpr double kMaxStepSeconds = 24 * 60 * 60;
constexpr double kDefaultSettleSeconds = 2.0;   // before any settle line
constexpr qint64 kMaxProgramFileSize = 1024 * 1024;   // larger is no program (a recording, say)
constexpr int kMaxRepeat = 100000;
// Steps of a program once its repeat blocks are unrolled: a run of more is refused at load.
constexpr int kMaxRunSteps = 100000;
constexpr double kMaxRpm = 1e6;
constexpr double kMaxGain = 1000;
constexpr double kMaxWaveHz = 5;   // sine and chirp: four set-points a period at least
constexpr double kMaxProfileSpeed = 1000;
// The hold-rpm controller's gains, in set-point per rpm of error and set-point per rpm-second.
// On the bench device (30 rpm a set-point, a 2 s lag, readings 4 rpm apart at random) they hold
// within 1 % on average and 3 % at any reading once a settle time of 5 s has passed, from any
// set-point to any speed between 900 and 2700 rpm (tests/tst_rpmhold.cpp).
constexpr double kDefaultKp = 0.1;
constexpr double kDefaultKi = 0.1;

enum class TStepKind { Hold, Ramp, HoldRpm, Sine, Chirp, Profile, Repeat, End };

// "until C < 40" after a hold: the hold ends once the condition has held for the settle time.
struct TUntil
{
    TChannel Channel = chC;
    bool Above = false;   // ">" rather than "<"
    double Value = 0;

    bool operator==(const TUntil &o) const { return Channel == o.Channel && Above == o.Above && Value == o.Value; }
    bool Holds(double reading) const { return Above ? reading > Value : reading < Value; }
};

// One set-point of a profile, in the profile's own time from its first point (before SPEED).
struct TProfilePoint
{
    qint64 Us = 0;
    int SetPoint = kMinSetPoint;

    bool operator==(const TProfilePoint &o) const { return Us == o.Us && SetPoint == o.SetPoint; }
};

struct TBenchStep
{
    TBenchStep() = default;
    TBenchStep(TStepKind kind, int setPoint, double seconds, double settleSeconds = kDefaultSettleSeconds)
        : Kind(kind), SetPoint(setPoint), Seconds(seconds), SettleSeconds(settleSeconds)
    {
    }

    TStepKind Kind = TStepKind::Hold;
    // Hold, Ramp: the set-point. Sine, Chirp: the centre, rounded; Profile: its first point;
    // HoldRpm: none (the minimum); Repeat, End: none.
    int SetPoint = kMinSetPoint;
    // How long the step runs at most; a profile's is its length after SPEED.
    double Seconds = 1.0;
    // The first seconds of a step left out of its summary: the settle line in force at this step.
    double SettleSeconds = kDefaultSettleSeconds;
    std::optional<TUntil> Until;   // Hold only
    double Rpm = 0;                // HoldRpm
    double Center = 0;             // Sine, Chirp: set-points
    double Amplitude = 0;
    double Period = 0;             // Sine: seconds
    double F0 = 0;                 // Chirp: Hz at its start and at its end
    double F1 = 0;
    QString ProfileFile;           // Profile: as written in the program
    double Speed = 1;
    QVector<TProfilePoint> Profile;   // empty until read
    int Count = 0;                 // Repeat: times its block runs

    bool operator==(const TBenchStep &o) const
    {
        return Kind == o.Kind && SetPoint == o.SetPoint && Seconds == o.Seconds && SettleSeconds == o.SettleSeconds
            && Until == o.Until && Rpm == o.Rpm && Center == o.Center && Amplitude == o.Amplitude && Period == o.Period
            && F0 == o.F0 && F1 == o.F1 && ProfileFile == o.ProfileFile && Speed == o.Speed && Profile == o.Profile
            && Count == o.Count;
    }
    bool operator!=(const TBenchStep &o) const { return !(*this == o); }
    // A step that runs (not a repeat or end line).
    bool Runs() const { return Kind != TStepKind::Repeat && Kind != TStepKind::End; }
};

// A program's last byte, sent when it ends or is stopped (not after a trip, which sent the
// minimum already, nor when the hand or a lost device ended it): the engine is left at rest
// unless the program asks otherwise.
constexpr int kKeepSetPoint = kNoSetPoint;   // "final keep": the last set-point stays

struct TBenchProgram
{
    // In file order, repeat and end lines included; steps are numbered as they run, over
    // ExpandProgram's vector.
    QVector<TBenchStep> Steps;
    int FinalSetPoint = kMinSetPoint;   // 1..99 from a "final" line, or kKeepSetPoint
    int MaxSetPoint = kMaxSetPoint;     // from a "max-setpoint" line
    double Kp = kDefaultKp;             // from a "gains" line
    double Ki = kDefaultKi;

    bool operator==(const TBenchProgram &o) const
    {
        return Steps == o.Steps && FinalSetPoint == o.FinalSetPoint && MaxSetPoint == o.MaxSetPoint && Kp == o.Kp
            && Ki == o.Ki;
    }
    bool operator!=(const TBenchProgram &o) const { return !(*this == o); }
};

// Reads a profile file named as in a program line: its points, or what is wrong.
using TProfileReader = std::function<QString(const QString &file, QVector<TProfilePoint> *points)>;

struct TProgramParse
{
    bool Ok = false;
    TBenchProgram Program;   // empty unless Ok
    // "FILE:LINE: what is wrong" for the first wrong line, "FILE: what is wrong" when the
    // fault is the whole file's (no step, cannot be read)
    QString Error;
    int ErrorLine = 0;       // 1-based line of the error; 0 for the whole file
};

// Reads program text; fileName only names it in the error. Profiles are read through
// readProfile; without one a profile step has no points, and CheckProgram refuses it.
TProgramParse ParseProgram(const QString &text, const QString &fileName, const TProfileReader &readProfile = {});
// Reads a UTF-8 program file of at most kMaxProgramFileSize bytes, and its profiles from
// files named relative to its folder.
TProgramParse LoadProgram(const QString &fileName);
// The steps as they run: repeat blocks unrolled, no repeat or end line left.
QVector<TBenchStep> ExpandProgram(const TBenchProgram &program);


// The words of a line read as ParseProgram reads them: "" with *out set, or what is wrong in
// the words of its errors, without "FILE:LINE: " (set-point "1,5" is not a whole number).
QString ReadSetPointWord(QStringView word, int *out);
// Seconds of a step (zeroAllowed false) or of a settle (true).
QString ReadSecondsWord(QStringView word, bool zeroAllowed, double *out);
// The operand of a final line: a set-point, or "keep" for kKeepSetPoint.
QString ReadFinalWord(QStringView word, int *out);
// The operand of a final line as it is written: "keep" or the set-point.
QString FinalWord(int finalSetPoint);

// One step as a line of program text: "hold 20 30", "ramp 40 2.5", "repeat 3", "end".
QString StepText(const TBenchStep &step);
// The whole program as text that ParseProgram reads back to the same program: a settle line
// wherever the settle time in force changes, one line per step, then a final line unless the
// final set-point is the minimum, max-setpoint and gains lines (first) unless at their defaults;
// '\n' line ends. Comments of the file it was read from, and a "final 1" said outright, are not
// kept; a block's lines are indented by two spaces a level.
QString ProgramText(const TBenchProgram &program);
// Writes ProgramText to the file through a temporary file; false and *why when it failed.
bool SaveProgram(const QString &fileName, const TBenchProgram &program, QString *why);

// What is wrong with a program built by other means than parsing (the step editor): "" when
// it can run, otherwise the first fault as "step N: ...", "no hold or ramp step" or
// "final set-point N is out of range 1 to 99" (kKeepSetPoint is no fault). Steps are counted
// in file order here, repeat and end lines not counted.
QString CheckProgram(const TBenchProgram &program);
