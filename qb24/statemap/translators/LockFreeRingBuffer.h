// LockFreeRingBuffer: the control block of a byte ring through which one producer thread passes
// fixed-size records to one consumer thread without locks. It lives at the start of the payload of
// a type 24 State, followed by its data block, so the ring lives exactly as long as some copy of
// that State. write() runs on the producer thread only, read() on the consumer thread only; only
// the fill count is shared between them.
#pragma once

#include "statemap/tree/State.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

class LockFreeRingBuffer
{
public:
    enum : int32_t { StateType = 24 };
    // Size of the data block of the position rings: 50 records of 72 bytes or 75 of 48 bytes.
    static constexpr uint32_t DefaultCapacity = 3600;
    // Offset of the data block in the payload. The control block keeps the shared fill count and
    // each side's position on cache lines of their own, so that the producer and the consumer do
    // not invalidate each other's lines more than the fill count requires.
    static constexpr int32_t DataOffset = 256;

    // A type 24 State holding a new empty ring of `capacity` bytes (invalid for 0 or a capacity
    // too large for a payload). Fill, write position and read position start at 0.
    static State makeState(uint32_t capacity = DefaultCapacity);
    // The ring in a type 24 State, or null when the State holds no ring made by makeState. Valid
    // while the caller holds the State or a copy of it.
    static LockFreeRingBuffer* fromState(const State& state);

    // Producer: appends a record of n bytes, wrapping at the end of the data block. A record that
    // does not fit the free space is dropped (false); nothing changes then.
    bool write(const void* record, uint32_t n)
    {
        if (n == 0 || n > m_capacity)
            return false;
        const uint32_t f = uint32_t(m_fill.load(std::memory_order_acquire));
        if (uint64_t(f) + n > m_capacity)
            return false;
        uint32_t w = m_writePosition < m_capacity ? m_writePosition : m_writePosition % m_capacity;
        const uint32_t first = std::min(n, m_capacity - w);
        const uint8_t* bytes = static_cast<const uint8_t*>(record);
        std::memcpy(m_data + w, bytes, first);
        if (n > first)
            std::memcpy(m_data, bytes + first, n - first);
        w += n;
        m_writePosition = w >= m_capacity ? w - m_capacity : w;
        // A sequentially consistent read-modify-write: the record's bytes are visible to a
        // consumer that sees the new fill, and nothing after it moves before it.
        m_fill.fetch_add(int32_t(n), std::memory_order_seq_cst);
        return true;
    }

    // Consumer: copies out the next record of n bytes when one is waiting (true), freeing its
    // space.
    bool read(void* record, uint32_t n)
    {
        if (n == 0 || n > m_capacity)
            return false;
        const int32_t f = m_fill.load(std::memory_order_acquire);
        if (f < int32_t(n))
            return false;
        uint32_t r = m_readPosition < m_capacity ? m_readPosition : m_readPosition % m_capacity;
        const uint32_t first = std::min(n, m_capacity - r);
        uint8_t* bytes = static_cast<uint8_t*>(record);
        std::memcpy(bytes, m_data + r, first);
        if (n > first)
            std::memcpy(bytes + first, m_data, n - first);
        r += n;
        m_readPosition = r >= m_capacity ? r - m_capacity : r;
        m_fill.fetch_sub(int32_t(n), std::memory_order_seq_cst);
        return true;
    }

    uint32_t capacity() const { return m_capacity; }
    // Bytes written and not yet read.
    int32_t fill() const { return m_fill.load(std::memory_order_acquire); }
    // Only meaningful on the producer thread.
    uint32_t writePosition() const { return m_writePosition; }
    // Only meaningful on the consumer thread.
    uint32_t readPosition() const { return m_readPosition; }

private:
    LockFreeRingBuffer(uint8_t* data, uint32_t capacity)
        : m_data(data), m_capacity(capacity), m_pad0(), m_pad1(), m_pad2()
    {}

    // Fields 64 bytes apart never share a cache line (the payload itself is only 16-byte aligned).
    uint8_t* m_data;     // the data block, after the control block
    uint32_t m_capacity; // bytes in the data block
    uint8_t m_pad0[52];
    std::atomic<int32_t> m_fill{0}; // producer adds, consumer subtracts
    uint8_t m_pad1[60];
    uint32_t m_writePosition = 0; // producer only
    uint8_t m_pad2[60];
    uint32_t m_readPosition = 0; // consumer only
};

static_assert(sizeof(LockFreeRingBuffer) <= LockFreeRingBuffer::DataOffset,
              "control block too large");
