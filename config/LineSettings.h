// The choices of the configuration record: for each choice field, one table of the items the
// dialog lists (in the order of their stored index), each with its label, a longer description
// for tools and people, and the setting it stands for. Every field also has a fixed default, so
// no stored value is ever an error. A new choice is one row.
#pragma once

#include "serial/LineEnums.h"

#include <cstddef>
#include <cstdint>

template <typename T>
struct TChoice
{
    const char *Label;         // the dialog's item text
    const char *Description;
    T Value;
};

constexpr TChoice<TBaudRate> kSpeedChoices[] = {
    {"19200", "19200 baud", br19200}, {"9600", "9600 baud", br9600}, {"4800", "4800 baud", br4800},
    {"2400", "2400 baud", br2400},    {"1200", "1200 baud", br1200},
};
constexpr TBaudRate kSpeedDefault = br9600;

constexpr TChoice<TParityBits> kParityChoices[] = {
    {"N", "none", prNone}, {"E", "even", prEven}, {"O", "odd", prOdd},
};
constexpr TParityBits kParityDefault = prNone;

constexpr TChoice<TDataBits> kDataBitsChoices[] = {
    {"7", "seven", dbSeven}, {"8", "eight", dbEight},
};
constexpr TDataBits kDataBitsDefault = dbSeven;

constexpr TChoice<TStopBits> kStopBitsChoices[] = {
    {"1", "one", sbOneStopBit}, {"2", "two", sbTwoStopBits},
};
constexpr TStopBits kStopBitsDefault = sbOneStopBit;

// Sample time in ms; a choice outside the table leaves the interval as it was.
constexpr TChoice<int> kPollingChoices[] = {
    {"1", "sample every 1 s", 1000},   {"2", "sample every 2 s", 2000},
    {"5", "sample every 5 s", 5000},   {"10", "sample every 10 s", 10000},
    {"30", "sample every 30 s", 30000}, {"60", "sample every 60 s", 60000},
};

template <typename T, std::size_t N>
constexpr int ChoiceCount(const TChoice<T> (&)[N])
{
    return int(N);
}

// The choice a stored index names, or nullptr for an index outside the table.
template <typename T, std::size_t N>
constexpr const TChoice<T> *ChoiceAt(const TChoice<T> (&choices)[N], int32_t index)
{
    return index >= 0 && std::size_t(index) < N ? &choices[index] : nullptr;
}

// The setting a stored index stands for, or the field's default.
template <typename T, std::size_t N>
constexpr T ChoiceValue(const TChoice<T> (&choices)[N], int32_t index, T fallback)
{
    const TChoice<T> *c = ChoiceAt(choices, index);
    return c ? c->Value : fallback;
}

// The item of a setting; nullptr when none stands for it.
template <typename T, std::size_t N>
constexpr const TChoice<T> *ChoiceFor(const TChoice<T> (&choices)[N], T value)
{
    for (const TChoice<T> &c : choices) {
        if (c.Value == value)
            return &c;
    }
    return nullptr;
}

// The label of a setting, e.g. "8" for dbEight; empty when no item stands for it.
template <typename T, std::size_t N>
constexpr const char *ChoiceLabel(const TChoice<T> (&choices)[N], T value)
{
    const TChoice<T> *c = ChoiceFor(choices, value);
    return c ? c->Label : "";
}

inline TBaudRate MapSpeed(int32_t speed) { return ChoiceValue(kSpeedChoices, speed, kSpeedDefault); }
inline TParityBits MapParity(int32_t parity) { return ChoiceValue(kParityChoices, parity, kParityDefault); }
inline TDataBits MapDataBits(int32_t dataBits) { return ChoiceValue(kDataBitsChoices, dataBits, kDataBitsDefault); }
inline TStopBits MapStopBits(int32_t stopBits) { return ChoiceValue(kStopBitsChoices, stopBits, kStopBitsDefault); }

// The sample interval in ms for a Polling choice; false for a value outside the table, which
// leaves the interval as it was.
inline bool PollingInterval(int32_t polling, int &intervalMs)
{
    const TChoice<int> *c = ChoiceAt(kPollingChoices, polling);
    if (c)
        intervalMs = c->Value;
    return c != nullptr;
}
