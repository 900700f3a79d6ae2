#include "didiro/mixer/djfx/EchoDelay.h"

#include <algorithm>
#include <cmath>

namespace djfx {

void EchoDelay::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_currentDelay = 0;
    m_previousDelay = 0;
    m_targetDelay = DelayBuffer::frames(500.0f, sampleRate);
    m_delayMs = 500.0f;
    for (SmoothedValue* s : {&m_feedback, &m_passThrough}) {
        s->setTime(sampleRate);
        s->jumpTo(0.0f);
    }
    m_stateL = 0.0f;
    m_stateR = 0.0f;
    m_fade = -1.0f;
    m_fadeStep = 1.0f / (0.018f * sampleRate);
}

void EchoDelay::beginBlock()
{
    if (m_fade == -1.0f) {
        m_fade = 0.0f;
        m_currentDelay = m_targetDelay;
    }
}

void EchoDelay::render(float** io, int frames)
{
    if (!m_ring.isAllocated())
        return;
    beginBlock();
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i)
        processFrame(l[i], r[i], l[i], r[i]);
}

void EchoDelay::processFrame(float inL, float inR, float& outL, float& outR)
{
    m_feedback.advance();
    m_passThrough.advance();
    const float f = m_feedback.current();
    m_ring.write(inL + f * m_stateL, inR + f * m_stateR);
    const int64_t w = m_ring.writePosition();
    float l;
    float r;
    if (m_fade != 0.0f) {
        const int64_t oldPos = w - m_previousDelay - 1;
        const int64_t newPos = w - m_currentDelay - 1;
        const float oldL = m_ring.left(oldPos);
        const float oldR = m_ring.right(oldPos);
        l = oldL + (m_ring.left(newPos) - oldL) * m_fade;
        r = oldR + (m_ring.right(newPos) - oldR) * m_fade;
        m_fade += m_fadeStep;
        if (m_fade > 1.0f)
            m_fade = 0.0f;
    } else {
        const int64_t pos = w - m_currentDelay - 1;
        l = m_ring.left(pos);
        r = m_ring.right(pos);
        if (m_targetDelay != m_currentDelay) {
            m_previousDelay = m_currentDelay;
            m_currentDelay = m_targetDelay;
            m_fade = m_fadeStep;
        }
    }
    m_stateL = l;
    m_stateR = r;
    const float g = m_passThrough.current();
    outL = l + inL * g;
    outR = r + inR * g;
}

void EchoDelay::clear()
{
    m_ring.clear();
    m_ring.setWritePosition(0);
    m_stateL = 0.0f;
    m_stateR = 0.0f;
}

void EchoDelay::singleTap()
{
    m_feedback.jumpTo(0.0f);
    m_passThrough.setTarget(0.0f);
}

float EchoDelay::feedbackForAmount(float amount)
{
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    const int k = std::min(90, int(std::floor(90.0f * a)));
    return std::pow(10.0f, (-12.0f + 0.1f * float(k)) / 20.0f);
}

void EchoDelay::setFeedbackAmount(float amount)
{
    m_feedback.setTarget(feedbackForAmount(amount));
}

void EchoDelay::setTimeMs(float ms)
{
    if (!(ms > 0.0f) || !std::isfinite(ms))
        return;
    m_delayMs = ms;
    m_targetDelay = DelayBuffer::frames(ms, m_sampleRate);
}

} // namespace djfx
