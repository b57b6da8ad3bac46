// How the rpm followed a sine or chirp set-point: its amplitude ratio and phase lag at the
// wave's frequency, by fitting both to the wave's own phase (a chirp's in bands of its sweep).
#pragma once

#include "programs/BenchProgram.h"

#include <QVector>

#include <optional>

constexpr int kChirpBands = 5;           // a chirp's sweep after its settle time, in equal parts
constexpr int kMinResponseSamples = 10;  // fewer in a band give no figure

// One rpm reading of the step, with the set-point in force then.
struct TWaveSample
{
    double Seconds = 0;   // into the step
    double Rpm = 0;
    double SetPoint = 0;
};

struct TFrequencyPoint
{
    double Hz = 0;            // the wave's frequency in the middle of the band
    double Ratio = 0;         // rpm amplitude per set-point amplitude (rpm per set-point)
    double LagDegrees = 0;    // how far the rpm lags the set-point, -180 to 180
    double From = 0;          // the band, in seconds into the step
    double To = 0;
};

// Fits rpm and set-point each to a + b sin(phase) + c cos(phase) over the samples in [from, to)
// and compares the two: nothing when fewer than kMinResponseSamples, less than one period of
// the wave in the band, or a set-point that did not move.
std::optional<TFrequencyPoint> FitResponse(const TBenchStep &step, const QVector<TWaveSample> &samples, double from,
                                           double to);
// A sine's response over [settle, end), or a chirp's in kChirpBands bands of [settle, its
// seconds); end: how long the step ran. Bands without a figure are left out.
QVector<TFrequencyPoint> WaveResponse(const TBenchStep &step, const QVector<TWaveSample> &samples, double end);
