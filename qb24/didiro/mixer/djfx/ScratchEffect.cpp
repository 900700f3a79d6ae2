#include "didiro/mixer/djfx/ScratchEffect.h"

#include <algorithm>

namespace djfx {

void ScratchEffect::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_active = false;
    m_anchor = m_ring.writePosition();
    m_counter = 0;
    m_fade = 0.0f;
    m_fadeStep = 1.0f / float(std::max(1, DelayBuffer::frames(1.0f, sampleRate)));
    m_direction = 0;
}

void ScratchEffect::restart(bool active)
{
    m_active = active;
    m_counter = 0;
    m_fade = 0.0f;
    m_direction = 0;
    m_anchor = m_ring.writePosition();
}

void ScratchEffect::setSegment(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    const int32_t length =
        (DelayBuffer::frames(ms, m_sampleRate) & ~7) - DelayBuffer::frames(1.0f, m_sampleRate);
    m_segmentLength = std::max(1, length);
}

void ScratchEffect::render(float** io, int frames)
{
    if (!m_active || !m_ring.isAllocated() || m_segmentLength <= 0)
        return;
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        const float inL = l[i];
        const float inR = r[i];
        m_ring.write(inL, inR);
        if (m_fade == 0.0f) {
            if (m_direction == 1) {
                const int64_t pos = int64_t(m_anchor) - m_counter;
                l[i] = m_ring.left(pos);
                r[i] = m_ring.right(pos);
            }
            if (++m_counter >= m_segmentLength) {
                if (m_direction == 0)
                    m_anchor = m_ring.writePosition();
                m_fade = m_fadeStep;
            }
        } else {
            const int64_t pos = int64_t(m_anchor) - m_counter;
            const float rl = m_ring.left(pos);
            const float rr = m_ring.right(pos);
            if (m_direction == 0) {
                l[i] = inL + (rl - inL) * m_fade;
                r[i] = inR + (rr - inR) * m_fade;
            } else {
                l[i] = rl + (inL - rl) * m_fade;
                r[i] = rr + (inR - rr) * m_fade;
            }
            ++m_counter;
            m_fade += m_fadeStep;
            if (m_fade > 1.0f) {
                m_counter = 0;
                m_direction = 1 - m_direction;
                m_fade = 0.0f;
            }
        }
    }
}

} // namespace djfx
