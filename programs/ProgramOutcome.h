// How a bench program, and the step that ran last, came to an end: for the steps file's ended
// column, for the exit status of a headless run, and for what the window tells.
#pragma once

#include <QString>

enum class TProgramOutcome {
    Done,         // ran to its end
    Limit,        // a reading stayed beyond a safety limit
    Stopped,      // Stop, a closing window, a signal to the headless recorder
    Hand,         // the slider moved: the user's hand took over
    DeviceLost,   // the device went away
    Unchecked,    // a limit could not be checked: its channel fell silent, or the limits left force
};

// The steps file's word: "done", "limit", "stopped", "hand", "device-lost", "unchecked".
QString OutcomeWord(TProgramOutcome outcome);

// Whether the program's final set-point goes out: after its end or a stop, yes; a trip has sent
// the minimum already, the hand's value stands, and nothing is sent to a device that went away.
constexpr bool SendsFinalSetPoint(TProgramOutcome outcome)
{
    return outcome == TProgramOutcome::Done || outcome == TProgramOutcome::Stopped;
}
