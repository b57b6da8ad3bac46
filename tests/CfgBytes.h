// Byte-level encoders for "Cfg" images built by hand in tests: little-endian int32 and double at
// an offset, as the file stores them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

inline void putInt32(QByteArray &image, int offset, int32_t value)
{
    const auto u = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        image[offset + i] = char((u >> (8 * i)) & 0xFF);
}

inline void putDouble(QByteArray &image, int offset, double value)
{
    uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    for (int i = 0; i < 8; ++i)
        image[offset + i] = char((u >> (8 * i)) & 0xFF);
}
