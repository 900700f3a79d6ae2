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
    if (m_fresh < DelayBuffer::Length)
        ++m_fresh;
    float l;
    float r;
    if (m_fade != 0.0f) {
        float oldL, oldR, newL, newR;
        tap(m_previousDelay, oldL, oldR);
        tap(m_currentDelay, newL, newR);
        l = oldL + (newL - oldL) * m_fade;
        r = oldR + (newR - oldR) * m_fade;
        m_fade += m_fadeStep;
        if (m_fade > 1.0f)
            m_fade = 0.0f;
    } else {
        tap(m_currentDelay, l, r);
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

void EchoDelay::tap(int32_t delay, float& left, float& right) const
{
    if (delay >= m_fresh) {
        left = 0.0f;
        right = 0.0f;
        return;
    }
    const int64_t pos = int64_t(m_ring.writePosition()) - delay - 1;
    left = m_ring.left(pos);
    right = m_ring.right(pos);
}

void EchoDelay::clear()
{
    // Frames older than the clear read as silence; the ring itself is not touched, so clearing
    // costs nothing on the audio thread.
    m_fresh = 0;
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
