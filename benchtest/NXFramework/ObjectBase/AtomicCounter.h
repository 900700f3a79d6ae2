// AtomicCounter: a 32-bit signed counter changed only by sequentially consistent atomic
// operations (full barriers before and after). Any thread may use it.
#pragma once

#include "Include/Assert.h"

#include <atomic>
#include <cstdint>

namespace NX {

class AtomicCounter
{
public:
    AtomicCounter() : mValue(0)
    {
        NX_ASSERT((reinterpret_cast<uintptr_t>(this) & 3) == 0, "ObjectBase/AtomicCounter", 31);
    }
    AtomicCounter(const AtomicCounter&) = delete;
    AtomicCounter& operator=(const AtomicCounter&) = delete;

    int32_t Get() const { return mValue.load(std::memory_order_seq_cst); }
    int32_t Increment() { return mValue.fetch_add(1, std::memory_order_seq_cst) + 1; }
    int32_t Decrement() { return mValue.fetch_sub(1, std::memory_order_seq_cst) - 1; }
    int32_t Add(int32_t delta)
    {
        return mValue.fetch_add(delta, std::memory_order_seq_cst) + delta;
    }
    // Replaces the value; returns the value it had.
    int32_t Set(int32_t value) { return mValue.exchange(value, std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> mValue;
};

} // namespace NX
