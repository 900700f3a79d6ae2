#include "didiro/mixer/RecorderRing.h"

#include <algorithm>
#include <cstring>

RecorderRing::RecorderRing(uint32_t capacity) : m_storage(capacity), m_capacity(capacity) {}

void RecorderRing::put(const void* data, uint32_t n)
{
    if (m_capacity == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t first = std::min(n, m_capacity - m_writePosition);
    std::memcpy(m_storage.data() + m_writePosition, bytes, first);
    if (n > first)
        std::memcpy(m_storage.data(), bytes + first, n - first);
    m_writePosition = (m_writePosition + n) % m_capacity;
}

void RecorderRing::copyOut(uint32_t from, void* data, uint32_t n) const
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    const uint32_t first = std::min(n, m_capacity - from);
    std::memcpy(bytes, m_storage.data() + from, first);
    if (n > first)
        std::memcpy(bytes + first, m_storage.data(), n - first);
}

void RecorderRing::peek(void* data, uint32_t n) const
{
    if (m_capacity == 0)
        return;
    copyOut(m_readPosition, data, n);
}

void RecorderRing::take(void* data, uint32_t n)
{
    if (m_capacity == 0)
        return;
    copyOut(m_readPosition, data, n);
    m_readPosition = (m_readPosition + n) % m_capacity;
    m_fill.fetch_sub(n, std::memory_order_acq_rel);
}

void RecorderRing::clear()
{
    m_fill.store(0);
    m_writePosition = 0;
    m_readPosition = 0;
}
