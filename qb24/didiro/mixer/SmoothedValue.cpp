#include "didiro/mixer/SmoothedValue.h"

#include <atomic>
#include <cmath>

SmoothedValue::SmoothedValue() = default;

SmoothedValue::SmoothedValue(float initial)
{
    jumpTo(initial);
}

SmoothedValue::SmoothedValue(const SmoothedValue& other)
    : m_current(other.m_current.load()), m_target(other.m_target.load()),
      m_threshold(other.m_threshold.load()), m_settled(other.m_settled.load()),
      m_coefficient(other.m_coefficient.load())
{}

SmoothedValue& SmoothedValue::operator=(const SmoothedValue& other)
{
    m_current = other.m_current.load();
    m_target = other.m_target.load();
    m_threshold = other.m_threshold.load();
    m_settled = other.m_settled.load();
    m_coefficient = other.m_coefficient.load();
    return *this;
}

void SmoothedValue::setTarget(float target)
{
    if (!std::isfinite(target))
        return;
    m_target.store(target);
    float threshold = 2.0f * std::fabs(std::nextafter(target, 2.0f * target) - target);
    const float distance = std::fabs(target - m_current.load());
    if (threshold < 0.01f * distance)
        threshold = 0.01f * distance;
    m_threshold.store(threshold);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (distance <= threshold) {
        m_current.store(target);
        m_settled.store(true);
    } else {
        m_settled.store(false);
    }
}

void SmoothedValue::jumpTo(float value)
{
    if (!std::isfinite(value))
        return;
    m_target.store(value);
    m_current.store(value);
    m_threshold.store(0.0f);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_settled.store(true);
}

void SmoothedValue::smoothStep()
{
    const float target = m_target.load();
    float current = m_current.load();
    current += (target - current) * m_coefficient.load();
    if (std::fabs(target - current) <= m_threshold.load()) {
        m_current.store(target);
        m_settled.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A target set while this sample snapped must not be lost: look again.
        if (m_target.load() != target)
            m_settled.store(false);
    } else {
        m_current.store(current);
    }
}

void SmoothedValue::setTime(float sampleRate, float timeMs)
{
    const float samples = timeMs / 1000.0f * sampleRate;
    if (std::isfinite(samples) && samples >= 1.0f)
        m_coefficient.store(1.0f / samples);
}
