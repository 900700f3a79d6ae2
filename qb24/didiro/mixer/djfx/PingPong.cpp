#include "didiro/mixer/djfx/PingPong.h"

#include <algorithm>
#include <cmath>

namespace djfx {

void PingPong::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_a.prepare(sampleRate);
    m_b.prepare(sampleRate);
    const float initial[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    SmoothedValue* s[6] = {&m_feed, &m_dry, &m_firstTap, &m_secondTap, &m_left, &m_right};
    for (int i = 0; i < 6; ++i) {
        s[i]->setTime(sampleRate);
        s[i]->jumpTo(initial[i]);
    }
    m_width = 1.0f;
    m_phase = 0;
    m_counter = 0;
    m_stepLength = DelayBuffer::frames(500.0f, sampleRate);
}

void PingPong::clear()
{
    m_a.clear();
    m_b.clear();
}

void PingPong::setWidth(float amount)
{
    if (std::isfinite(amount))
        m_width = 1.0f - std::clamp(amount, 0.0f, 1.0f);
}

void PingPong::setStep(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_stepLength = std::max(1, DelayBuffer::frames(ms, m_sampleRate));
    m_a.setTimeMs(ms);
    m_b.setTimeMs(ms);
}

void PingPong::render(float** io, int frames)
{
    if (!m_a.ring().isAllocated() || !m_b.ring().isAllocated())
        return;
    m_a.beginBlock();
    m_b.beginBlock();
    // Targets given when each phase ends: feed, dry, first tap, second tap, left, right
    // (-1 stands for the width).
    static const float targets[4][6] = {
        {1, 1, 0, 0, 1, 1}, {1, 0, 1, 0, 1, -1}, {1, 0, 0, 1, -1, 1}, {0, 0, 0, 1, 1, 1}};
    SmoothedValue* s[6] = {&m_feed, &m_dry, &m_firstTap, &m_secondTap, &m_left, &m_right};
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        const float inL = l[i];
        const float inR = r[i];
        float aL, aR, bL, bR;
        m_a.processFrame(inL, inR, aL, aR);
        m_feed.advance();
        aL *= m_feed.current();
        aR *= m_feed.current();
        m_b.processFrame(aL, aR, bL, bR);
        for (int k = 1; k < 6; ++k)
            s[k]->advance();
        const float first = m_firstTap.current();
        const float dry = m_dry.current();
        const float second = m_secondTap.current();
        l[i] = (first * aL + dry * inL + second * bL) * m_left.current();
        r[i] = (first * aR + dry * inR + second * bR) * m_right.current();
        if (++m_counter >= m_stepLength) {
            for (int k = 0; k < 6; ++k) {
                const float t = targets[m_phase][k];
                if (t == 1.0f)
                    s[k]->setTargetToOne();
                else
                    s[k]->setTarget(t < 0.0f ? m_width : t);
            }
            m_phase = (m_phase + 1) % 4;
            m_counter = 0;
        }
    }
}

} // namespace djfx
