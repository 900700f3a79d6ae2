#include "didiro/mixer/djfx/Roll.h"

#include <algorithm>

namespace djfx {

void Roll::prepare(float sampleRate)
{
    m_ring.clear();
    m_ring.setWritePosition(0);
    m_sampleRate = sampleRate;
    m_active = false;
    m_fade = 0.0f;
    m_fadeStep = 1.0f / float(std::max(1, DelayBuffer::frames(1.0f, sampleRate)));
    m_recorded = 0;
    m_start = 0;
    m_counters[0] = m_counters[1] = 0;
    m_current = 0;
}

void Roll::start()
{
    m_active = true;
    m_fade = 0.0f;
    m_recorded = 0;
    m_start = m_ring.writePosition();
    m_counters[0] = m_counters[1] = 0;
    m_current = 0;
}

void Roll::setLength(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_loopLength = std::max(1, DelayBuffer::frames(ms, m_sampleRate));
    if (!m_active) {
        m_fade = 0.0f;
        m_recorded = 0;
        m_current = 0;
        m_counters[0] = m_counters[1] = 0;
        m_fadeStep = 1000.0f / m_sampleRate;
    }
}

void Roll::render(float** io, int frames)
{
    if (!m_active || !m_ring.isAllocated() || m_loopLength <= 0)
        return;
    if (m_recorded < DelayBuffer::Length) {
        const int count = std::min(DelayBuffer::Length - m_recorded, frames);
        m_ring.writeBlock(io[0], io[1], count);
        m_recorded += count;
    }
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        const int other = 1 - m_current;
        if (m_fade == 0.0f) {
            const int32_t c = m_counters[m_current];
            l[i] = m_ring.left(int64_t(m_start) + c);
            r[i] = m_ring.right(int64_t(m_start) + c);
            m_counters[m_current] = c + 1;
            if (c + 1 >= m_loopLength)
                m_fade = m_fadeStep;
        } else {
            const int64_t cur = int64_t(m_start) + m_counters[m_current];
            const int64_t next = int64_t(m_start) + m_counters[other];
            const float curL = m_ring.left(cur);
            const float curR = m_ring.right(cur);
            l[i] = curL + (m_ring.left(next) - curL) * m_fade;
            r[i] = curR + (m_ring.right(next) - curR) * m_fade;
            ++m_counters[m_current];
            ++m_counters[other];
            m_fade += m_fadeStep;
            if (m_fade > 1.0f) {
                m_counters[m_current] = 0;
                m_current = other;
                m_fade = 0.0f;
            }
        }
    }
}

} // namespace djfx
