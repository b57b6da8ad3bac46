// Sine and chirp set-points.
#include "programs/Waveform.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586;
} // namespace

double WavePhase(const TBenchStep &step, double t)
{
    // A period of zero or less gives phase 0, so the wave stays at Center.
    if (step.Kind == TStepKind::Sine)
        return step.Period > 0 ? kTwoPi * t / step.Period : 0.0;
    // Sweep rate in Hz per second: with F0 1 and F1 3 over 10 s it is 0.2, and at t 5 the phase is
    // 2π(5 + 2.5).
    const double sweep = step.Seconds > 0 ? (step.F1 - step.F0) / step.Seconds : 0.0;
    return kTwoPi * (step.F0 * t + sweep * t * t / 2);
}

double WaveFrequency(const TBenchStep &step, double t)
{
    if (step.Kind == TStepKind::Sine)
        return step.Period > 0 ? 1.0 / step.Period : 0.0;
    // The phase's rate of change over 2π, e.g. 2 Hz at t 5 in the chirp above; zero seconds holds
    // F0.
    return step.Seconds > 0 ? step.F0 + (step.F1 - step.F0) * t / step.Seconds : step.F0;
}

double WaveValue(const TBenchStep &step, double t)
{
    return step.Center + step.Amplitude * std::sin(WavePhase(step, t));
}

int WaveSetPoint(const TBenchStep &step, double t)
{
    return int(std::clamp<long>(std::lround(WaveValue(step, t)), kMinSetPoint, kMaxSetPoint));
}

int WaveLow(const TBenchStep &step)
{
    // Clamped to ±1e9 before rounding so the result fits an int.
    return int(std::lround(std::clamp(step.Center - std::abs(step.Amplitude), -1e9, 1e9)));
}

int WaveHigh(const TBenchStep &step)
{
    return int(std::lround(std::clamp(step.Center + std::abs(step.Amplitude), -1e9, 1e9)));
}
