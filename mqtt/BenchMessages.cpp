// Comparisons of the values a bench tells, for the watcher's round trip and the tests.
#include "mqtt/BenchMessages.h"

bool TBenchLine::operator==(const TBenchLine &o) const
{
    if (EpochMs != o.EpochMs || UtcOffsetSeconds != o.UtcOffsetSeconds || ElapsedMs != o.ElapsedMs
        || Setpoint != o.Setpoint)
        return false;
    // Present flags must match on every channel, but a value is compared only where it is present,
    // so whatever an absent channel's value holds never makes two lines differ.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (Readings.Present[ch] != o.Readings.Present[ch])
            return false;
        if (Readings.Present[ch] && Readings.Value[ch] != o.Readings.Value[ch])
            return false;
    }
    return true;
}

bool TBenchEvent::operator==(const TBenchEvent &o) const
{
    // Every field takes part, the detail as raw bytes, so two events with the same text in
    // different bytes are unequal.
    return EpochMs == o.EpochMs && UtcOffsetSeconds == o.UtcOffsetSeconds && ElapsedMs == o.ElapsedMs
           && Event == o.Event && Setpoint == o.Setpoint && Detail == o.Detail;
}

bool TBenchStatus::operator==(const TBenchStatus &o) const
{
    return Port == o.Port && PortOpen == o.PortOpen && Simulation == o.Simulation && Config == o.Config
           && Program == o.Program && Step == o.Step && StepCommand == o.StepCommand
           && LimitsInForce == o.LimitsInForce && Limits == o.Limits && Alarm == o.Alarm
           && Recording == o.Recording;
}
