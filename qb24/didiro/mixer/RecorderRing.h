// RecorderRing: the lock-free single-producer single-consumer byte ring between the audio thread
// (which queues blocks of the mix) and the recorder's writer thread. The storage is allocated when
// the ring is made (idle thread); put/publish run on the producer, peek/take on the consumer. Only
// the fill count is shared, each position belongs to one side.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class RecorderRing
{
public:
    explicit RecorderRing(uint32_t capacity);

    uint32_t capacity() const { return m_capacity; }
    // Bytes published by the producer and not yet taken by the consumer.
    uint32_t fill() const { return m_fill.load(std::memory_order_acquire); }
    uint32_t freeSpace() const { return m_capacity - fill(); }

    // Producer: copies n bytes at the write position (wrapping), not yet visible to the consumer.
    void put(const void* data, uint32_t n);
    // Producer: makes the last n bytes put visible.
    void publish(uint32_t n) { m_fill.fetch_add(n, std::memory_order_release); }

    // Consumer: copies n published bytes from the read position without taking them.
    void peek(void* data, uint32_t n) const;
    // Consumer: copies n published bytes and frees their room.
    void take(void* data, uint32_t n);

    // Empties the ring; only while neither side runs.
    void clear();

private:
    void copyOut(uint32_t from, void* data, uint32_t n) const;

    std::vector<uint8_t> m_storage;
    uint32_t m_capacity;
    std::atomic<uint32_t> m_fill{0};
    uint32_t m_writePosition = 0;
    uint32_t m_readPosition = 0;
};
