// The set-point waveforms of sine and chirp steps: their value at a time into the step, and the
// whole set-points they can send, so that a program whose wave leaves 1..99 is refused at load.
#pragma once

#include "programs/BenchProgram.h"

// The wave's phase (radians) t seconds into the step: 2 pi t / PERIOD for a sine; for a chirp
// whose frequency runs linearly from F0 to F1 over its seconds, 2 pi (F0 t + (F1 - F0) t^2 / 2T).
double WavePhase(const TBenchStep &step, double t);
// The wave's frequency (Hz) t seconds into the step.
double WaveFrequency(const TBenchStep &step, double t);
// CENTER + AMPLITUDE sin(phase), not rounded.
double WaveValue(const TBenchStep &step, double t);
// The whole set-point sent for it: rounded half away from zero, kept in 1..99.
int WaveSetPoint(const TBenchStep &step, double t);
// The lowest and highest whole set-point the wave can send (its troughs and crests rounded).
int WaveLow(const TBenchStep &step);
int WaveHigh(const TBenchStep &step);
