// A bounded queue from one thread to one other, without a lock or a system call on either side:
// what the receive path hands the publisher's thread. Push never waits: when the ring is full it
// says so and the caller counts what it drops.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

template <typename T, size_t Capacity>
class TSpscRing
{
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // Producer's thread only. False when full (the value is not taken).
    bool Push(T value)
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity)
            return false;
        m_slots[head & (Capacity - 1)] = std::move(value);
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer's thread only. False when empty.
    bool Pop(T &out)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return false;
        T &slot = m_slots[tail & (Capacity - 1)];
        out = std::move(slot);
        slot = T();   // an implicitly shared payload is let go on this side
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    static constexpr size_t capacity() { return Capacity; }

private:
    T m_slots[Capacity] = {};
    alignas(64) std::atomic<size_t> m_head{0};   // next slot the producer fills
    alignas(64) std::atomic<size_t> m_tail{0};   // next slot the consumer takes
};
