#include "didiro/mixer/djfx/ReverseRoll.h"

#include <algorithm>

namespace djfx {

void ReverseRoll::prepare(float sampleRate)
{
    m_loopMs = 500.0f;
    m_sampleRate = sampleRate;
    m_active = false;
    m_start = m_read = m_secondRead = 0;
    m_fade = 0.0f;
    m_fadeStep = 1.0f / float(std::max(1, DelayBuffer::frames(2.0f, sampleRate)));
}

void ReverseRoll::start()
{
    m_active = true;
    m_start = m_ring.writePosition();
    m_read = 0;
    m_secondRead = 0;
    m_fade = 0.0f;
}

void ReverseRoll::stop()
{
    m_active = false;
    m_fade = 0.0f;
    m_read = 0;
    m_secondRead = 0;
}

void ReverseRoll::setLength(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_loopMs = ms;
    m_loopLength = std::max(8, DelayBuffer::frames(ms, m_sampleRate) & ~7);
    if (m_loopLength <= m_read) {
        m_secondRead = 0;
        m_fade += m_fadeStep;
    }
}

void ReverseRoll::render(float** io, int frames)
{
    if (!m_ring.isAllocated())
        return;
    if (!m_active) {
        m_ring.writeBlock(io[0], io[1], frames);
        return;
    }
    if (m_loopLength <= 0)
        return;
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        if (m_fade == 0.0f) {
            const int64_t pos = int64_t(m_start) - m_read;
            l[i] = m_ring.left(pos);
            r[i] = m_ring.right(pos);
            if (++m_read >= m_loopLength) {
                m_secondRead = m_read;
                m_read = 0;
                m_fade = m_fadeStep;
            }
        } else {
            const int64_t newPos = int64_t(m_start) - m_read++;
            const int64_t oldPos = int64_t(m_start) - m_secondRead++;
            const float oldL = m_ring.left(oldPos);
            const float oldR = m_ring.right(oldPos);
            l[i] = oldL + (m_ring.left(newPos) - oldL) * m_fade;
            r[i] = oldR + (m_ring.right(newPos) - oldR) * m_fade;
            m_fade += m_fadeStep;
            if (m_fade > 1.0f)
                m_fade = 0.0f;
        }
    }
}

} // namespace djfx
