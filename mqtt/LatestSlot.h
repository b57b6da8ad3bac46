// The latest of a value, from one thread to one other, without a lock or a system call: the
// producer replaces it at any rate, the consumer takes the newest once. Three buffers: one the
// producer writes, one the consumer reads, one in between swapped atomically.
#pragma once

#include <atomic>
#include <utility>

template <typename T>
class TLatestSlot
{
public:
    // Producer's thread only.
    void Set(T value)
    {
        m_buffers[m_write] = std::move(value);
        const int previous = m_middle.exchange(m_write | kFresh, std::memory_order_acq_rel);
        m_write = previous & kIndex;
    }

    // Consumer's thread only: the value set last, once; false when none was set since.
    bool Take(T &out)
    {
        if (!(m_middle.load(std::memory_order_relaxed) & kFresh))
            return false;
        const int previous = m_middle.exchange(m_read, std::memory_order_acq_rel);
        m_read = previous & kIndex;
        out = std::move(m_buffers[m_read]);
        m_buffers[m_read] = T();
        return true;
    }

private:
    static constexpr int kIndex = 3;
    static constexpr int kFresh = 4;

    T m_buffers[3];
    int m_write = 0;                 // producer's
    int m_read = 1;                  // consumer's
    std::atomic<int> m_middle{2};    // index in between, with kFresh when the producer set it last
};
