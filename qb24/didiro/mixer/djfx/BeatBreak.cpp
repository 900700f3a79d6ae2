#include "didiro/mixer/djfx/BeatBreak.h"

#include <algorithm>
#include <cmath>

namespace djfx {

void BeatBreak::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_active = false;
    m_sixteenthMs = 120.0f;
    m_counters[0] = m_counters[1] = 0;
    m_fade = 0.0f;
    m_fadeStep = 1.0f / float(std::max(1, DelayBuffer::frames(1.0f, sampleRate)));
    m_beatStep = 0;
    m_stepsLeft = 15;
    m_shift = 0xFFFFFFFFu;
    m_pattern = 0xFFFFFFFFu;
    m_current = 0;
    m_stepLength = std::max(1, DelayBuffer::frames(120.0f, sampleRate));
    m_loopStart = 0;
}

void BeatBreak::restart(bool active)
{
    m_active = active;
    m_fade = 0.0f;
    m_counters[0] = m_counters[1] = 0;
    m_beatStep = 0;
    m_stepsLeft = 15;
    m_shift = m_pattern;
    m_current = 0;
}

uint32_t BeatBreak::patternForAmount(float amount)
{
    static const uint32_t patterns[10] = {0xEEEE, 0xAAAA, 0x9999, 0xFABA, 0xEDEA,
                                          0xDBDB, 0xADBA, 0xB9DA, 0xBDDA, 0xFFFF};
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    const int index = std::clamp(int(std::floor(10.0f * 0.99999f * a)), 0, 9);
    return (patterns[index] | 0x8888u) * 0x10001u;
}

void BeatBreak::setPattern(float amount)
{
    m_pattern = patternForAmount(amount);
}

void BeatBreak::setStep(float bpm, float)
{
    const float ms = DelayBuffer::beatMs(bpm, 0.25f);
    if (!(ms > 0.0f))
        return;
    m_sixteenthMs = ms;
    m_stepLength = std::max(1, DelayBuffer::frames(ms, m_sampleRate));
}

void BeatBreak::render(float** io, int frames)
{
    if (!m_ring.isAllocated())
        return;
    if (!m_active) {
        m_ring.writeBlock(io[0], io[1], frames);
        return;
    }
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        const float inL = l[i];
        const float inR = r[i];
        m_ring.write(inL, inR);
        const bool repeat = (m_shift & 0x80000000u) != 0;
        const int other = 1 - m_current;
        if (m_fade == 0.0f) {
            const int32_t c = m_counters[m_current];
            if (repeat) {
                l[i] = m_ring.left(int64_t(m_loopStart) + c);
                r[i] = m_ring.right(int64_t(m_loopStart) + c);
            }
            m_counters[m_current] = c + 1;
            if (c + 1 >= m_stepLength) {
                // The next step starts from the loop start on the other counter.
                m_counters[other] = 0;
                if (++m_beatStep == 4) {
                    m_beatStep = 0;
                    m_loopStart = m_ring.writePosition();
                }
                m_fade = m_fadeStep;
            }
        } else {
            const bool nextRepeat = (m_shift & 0x40000000u) != 0;
            const int64_t nextPos = int64_t(m_loopStart) + m_counters[other];
            const int64_t curPos = int64_t(m_loopStart) + m_counters[m_current];
            const float nextL = nextRepeat ? m_ring.left(nextPos) : inL;
            const float nextR = nextRepeat ? m_ring.right(nextPos) : inR;
            const float curL = repeat ? m_ring.left(curPos) : inL;
            const float curR = repeat ? m_ring.right(curPos) : inR;
            l[i] = curL + (nextL - curL) * m_fade;
            r[i] = curR + (nextR - curR) * m_fade;
            ++m_counters[0];
            ++m_counters[1];
            m_fade += m_fadeStep;
            if (m_fade > 1.0f) {
                m_shift <<= 1;
                m_fade = 0.0f;
                m_current = other;
                if (--m_stepsLeft < 0) {
                    m_stepsLeft = 15;
                    m_shift |= m_pattern;
                }
            }
        }
    }
}

} // namespace djfx
