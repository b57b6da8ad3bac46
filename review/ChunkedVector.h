// A growable array in chunks of a fixed size: appending never moves what is stored and never
// holds more than one partly filled chunk, so memory grows with the data and without slack.
#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

template <typename T, int kChunkBits = 10>
class TChunkedVector
{
public:
    static constexpr qsizetype kChunkSize = qsizetype(1) << kChunkBits;

    void Append(const T &value)
    {
        if ((m_size & kChunkMask) == 0)
            m_chunks.emplace_back(new T[kChunkSize]);
        m_chunks.back()[m_size & kChunkMask] = value;
        ++m_size;
    }

    // 0 <= index < Size().
    T &operator[](qsizetype index) { return m_chunks[size_t(index >> kChunkBits)][index & kChunkMask]; }
    const T &operator[](qsizetype index) const { return m_chunks[size_t(index >> kChunkBits)][index & kChunkMask]; }
    T &Last() { return (*this)[m_size - 1]; }

    qsizetype Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    size_t MemoryBytes() const
    {
        return m_chunks.size() * size_t(kChunkSize) * sizeof(T) + m_chunks.capacity() * sizeof(std::unique_ptr<T[]>);
    }

private:
    static constexpr qsizetype kChunkMask = kChunkSize - 1;

    std::vector<std::unique_ptr<T[]>> m_chunks;
    qsizetype m_size = 0;
};
