// Relaxed<T>: a value shared between the idle thread (the control that sets it) and an audio
// thread (the stage that reads it once per block or per sample). Reads and writes are atomic
// with relaxed ordering: each access sees either the old or the new value, never a torn one, at
// the cost of a plain load or store. Any thread.
#pragma once

#include <atomic>

namespace zul {

template <class T>
class Relaxed
{
public:
    constexpr Relaxed() noexcept : m_value(T()) {}
    constexpr Relaxed(T value) noexcept : m_value(value) {}
    Relaxed(const Relaxed& other) noexcept : m_value(other.load()) {}
    Relaxed& operator=(const Relaxed& other) noexcept
    {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T value) noexcept
    {
        store(value);
        return *this;
    }

    T load() const noexcept { return m_value.load(std::memory_order_relaxed); }
    void store(T value) noexcept { m_value.store(value, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> m_value;
};

} // namespace zul
