#include "statemap/translators/LockFreeRingBuffer.h"

#include <cstddef>
#include <limits>
#include <new>

State LockFreeRingBuffer::makeState(uint32_t capacity)
{
    if (capacity == 0 || capacity > uint32_t(std::numeric_limits<int32_t>::max() - DataOffset))
        return State();
    uint8_t* p = nullptr;
    State state(StateType, DataOffset + int32_t(capacity), p);
    std::memset(p, 0, DataOffset);
    new (p) LockFreeRingBuffer(p + DataOffset, capacity);
    return state;
}

LockFreeRingBuffer* LockFreeRingBuffer::fromState(const State& state)
{
    if (state.type() != StateType || !state.data() || state.size() <= DataOffset)
        return nullptr;
    // The ring is the one place where a published payload is written: by its producer and its
    // consumer, each in its own fields.
    uint8_t* payload = const_cast<uint8_t*>(state.data());
    auto* ring = reinterpret_cast<LockFreeRingBuffer*>(payload);
    // Only a ring whose data block is its own payload is used: a payload from anywhere else (a
    // copy, or bytes that came from outside) could otherwise point the ring at any memory.
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    std::memcpy(&data, payload + offsetof(LockFreeRingBuffer, m_data), sizeof data);
    std::memcpy(&capacity, payload + offsetof(LockFreeRingBuffer, m_capacity), sizeof capacity);
    if (data != payload + DataOffset || capacity != uint32_t(state.size() - DataOffset))
        return nullptr;
    return ring;
}
