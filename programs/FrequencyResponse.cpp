// Amplitude ratio and phase lag of the rpm against a sine or chirp set-point.
#include "programs/FrequencyResponse.h"

#include "programs/Waveform.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

struct TFit
{
    double Amplitude = 0;
    double Phase = 0;   // radians: the fit is Amplitude sin(phase + Phase)
};

// Least squares of y = a + b s + c k (s, k: sine and cosine of the wave's phase), by the normal
// equations: a 3 x 3 system solved by Cramer's rule.
std::optional<TFit> fit(const QVector<double> &s, const QVector<double> &k, const QVector<double> &y)
{
    double m[3][3] = {};
    double r[3] = {};
    for (int i = 0; i < y.size(); ++i) {
        const double x[3] = {1.0, s[i], k[i]};
        for (int p = 0; p < 3; ++p) {
            for (int q = 0; q < 3; ++q)
                m[p][q] += x[p] * x[q];
            r[p] += x[p] * y[i];
        }
    }
    const auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
            + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (!(std::abs(d) > 1e-12))
        return std::nullopt;
    double solved[3];
    for (int col = 0; col < 3; ++col) {
        double a[3][3];
        for (int p = 0; p < 3; ++p) {
            for (int q = 0; q < 3; ++q)
                a[p][q] = q == col ? r[p] : m[p][q];
        }
        solved[col] = det(a) / d;
    }
    return TFit{std::hypot(solved[1], solved[2]), std::atan2(solved[2], solved[1])};
}

} // namespace

std::optional<TFrequencyPoint> FitResponse(const TBenchStep &step, const QVector<TWaveSample> &samples, double from,
                                           double to)
{
    QVector<double> s, k, rpm, setPoint;
    double first = to, last = from;
    for (const TWaveSample &sample : samples) {
        if (sample.Seconds < from || sample.Seconds >= to)
            continue;
        const double phase = WavePhase(step, sample.Seconds);
        s.append(std::sin(phase));
        k.append(std::cos(phase));
        rpm.append(sample.Rpm);
        setPoint.append(sample.SetPoint);
        first = std::min(first, sample.Seconds);
        last = std::max(last, sample.Seconds);
    }
    if (rpm.size() < kMinResponseSamples)
        return std::nullopt;
    // at least one whole turn of the wave between the first and the last sample
    const double turns = (WavePhase(step, last) - WavePhase(step, first)) / 6.283185307179586;
    if (!(turns >= 1.0))
        return std::nullopt;
    const std::optional<TFit> r = fit(s, k, rpm);
    const std::optional<TFit> p = fit(s, k, setPoint);
    if (!r || !p || !(p->Amplitude > 0))
        return std::nullopt;
    double lag = (p->Phase - r->Phase) * kDegreesPerRadian;
    while (lag > 180)
        lag -= 360;
    while (lag <= -180)
        lag += 360;
    const double middle = (from + to) / 2;
    return TFrequencyPoint{WaveFrequency(step, middle), r->Amplitude / p->Amplitude, lag, from, to};
}

QVector<TFrequencyPoint> WaveResponse(const TBenchStep &step, const QVector<TWaveSample> &samples, double end)
{
    QVector<TFrequencyPoint> points;
    const double from = step.SettleSeconds;
    // a reading at the very end belongs to the last band; the band is shown as it was planned
    constexpr double kLastReading = 1e-9;
    // a step's end is told on the millisecond after its last set-point went out, or before it
    constexpr double kEndSlackSeconds = 0.1;
    if (step.Kind == TStepKind::Sine) {
        const double to = std::min(end, step.Seconds);
        if (std::optional<TFrequencyPoint> p = FitResponse(step, samples, from, to + kLastReading)) {
            p->To = to;
            points.append(*p);
        }
        return points;
    }
    if (step.Kind != TStepKind::Chirp || !(step.Seconds > from))
        return points;
    const double width = (step.Seconds - from) / kChirpBands;
    for (int band = 0; band < kChirpBands; ++band) {
        const double bandFrom = from + band * width;
        const bool last = band + 1 == kChirpBands;
        const double bandTo = last ? step.Seconds : bandFrom + width;
        if (bandTo > end + kEndSlackSeconds)
            break;   // the step did not run through it
        if (std::optional<TFrequencyPoint> p = FitResponse(step, samples, bandFrom, bandTo + (last ? kLastReading : 0))) {
            p->Hz = WaveFrequency(step, (bandFrom + bandTo) / 2);
            p->To = bandTo;
            points.append(*p);
        }
    }
    return points;
}
