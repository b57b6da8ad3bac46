// A plausible engine on the bench, as first-order lags: the rpm towards the set-point, the
// temperature towards a level set by the rpm.
#include "EngineModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kAmpsIdle = 0.6;           // A at standstill (electronics)
constexpr double kAmpsPerRpm = 0.0013;
constexpr double kVoltsOpen = 12.6;         // battery without load
constexpr double kOhmsInternal = 0.15;      // so the voltage sags with the current
constexpr double kFullRpm = EngineModel::kSetPointMax * EngineModel::kRpmPerSetPoint;
constexpr double kCelsiusRiseAtFull = 110;  // steady rise over the air at full rpm: 132 C
constexpr double kPieceSeconds = 0.05;      // longest piece of a step in which the rpm is taken as fixed
constexpr long kPiecesMax = 100000;

double noise(std::mt19937 &random, double deviation)
{
    return std::normal_distribution<double>(0, deviation)(random);
}

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

EngineModel::EngineModel(double heatLagSeconds)
    : m_heatLagSeconds(heatLagSeconds)
{
}

void EngineModel::setSetPoint(int setPoint)
{
    if (setPoint >= kSetPointMin && setPoint <= kSetPointMax)
        m_setPoint = setPoint;
}

double EngineModel::targetRpm() const
{
    return m_setPoint == 0 ? kIdleRpm : m_setPoint * kRpmPerSetPoint;
}

double EngineModel::targetCelsius() const
{
    const double load = m_rpm / kFullRpm;
    return kAmbientCelsius + kCelsiusRiseAtFull * load * load;
}

// The rpm moves exactly; the temperature heads, within each piece, for the level of the rpm at
// the piece's start. Short pieces keep that close to following the rpm as it moves; past the cap
// on their number each piece is long enough for both to settle, which is where they end anyway.
void EngineModel::advance(double seconds)
{
    const long pieces = std::clamp(static_cast<long>(std::ceil(seconds / kPieceSeconds)), 1L, kPiecesMax);
    const double piece = seconds / static_cast<double>(pieces);
    const double rpmShare = 1 - std::exp(-piece / kRpmLagSeconds);
    const double heatShare = 1 - std::exp(-piece / m_heatLagSeconds);
    for (long k = 0; k < pieces; ++k) {
        m_celsius += (targetCelsius() - m_celsius) * heatShare;
        m_rpm += (targetRpm() - m_rpm) * rpmShare;
    }
}

double EngineModel::amps() const
{
    return kAmpsIdle + kAmpsPerRpm * m_rpm;
}

int EngineModel::voltsTenths(std::mt19937 &random) const
{
    return rounded((kVoltsOpen - kOhmsInternal * amps() + noise(random, 0.03)) * 10);
}

int EngineModel::ampsHundredths(std::mt19937 &random) const
{
    return rounded((amps() + noise(random, 0.02)) * 100);
}

int EngineModel::rpm(std::mt19937 &random) const
{
    return rounded(m_rpm + noise(random, 4));
}

int EngineModel::celsiusTenths(std::mt19937 &random) const
{
    return rounded((m_celsius + noise(random, 0.05)) * 10);
}
