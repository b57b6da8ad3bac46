// The set-point byte the device takes: the engine's throttle, 1 to 99. The slider's two ends,
// 0 and 100, are never sent.
#pragma once

constexpr int kNoSetPoint = 0;   // none sent yet
constexpr int kMinSetPoint = 1;
constexpr int kMaxSetPoint = 99;

constexpr bool IsSetPoint(long long v)
{
    return v >= kMinSetPoint && v <= kMaxSetPoint;
}

// Who sent a set-point: only these three ever do.
enum class TSetPointSource {
    Hand,      // the user's slider
    Program,   // a bench program the user started, its final set-point included
    Trip,      // a safety trip: the minimum
};
