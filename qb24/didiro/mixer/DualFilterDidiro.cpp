#include "didiro/mixer/DualFilterDidiro.h"

#include <algorithm>
#include <cmath>

DualFilterDidiro::DualFilterDidiro() = default;

void DualFilterDidiro::initialise(float sampleRate)
{
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        m_sampleRate = sampleRate;
}

void DualFilterDidiro::redesign()
{
    // Frequencies at or above half the rate have no valid section.
    const float limit = 0.49f * m_sampleRate;
    if (lowpassMode) {
        if (lowpassHz == 60.0f && !endHold) {
            m_level.setTarget(0.0f);
            return;
        }
        m_level.setTarget(1.0f);
        const float k = std::tan(std::clamp(lowpassHz, 1.0f, limit) * 3.141592f / m_sampleRate);
        const float a = k / q;
        const float c = 1.0f / (a + 1.0f + k * k);
        m_lowpass = {k * k * c, 2.0f * k * k * c, k * k * c, -2.0f * (k * k - 1.0f) * c,
                     -(1.0f - a + k * k) * c};
        return;
    }
    if (!endHold && (highpassHz == 20000.0f || atEnd)) {
        m_level.setTarget(0.0f);
        return;
    }
    m_level.setTarget(atEnd ? 0.7f : 1.0f);
    const float k = std::tan(std::clamp(highpassHz, 1.0f, limit) * 3.141592f / m_sampleRate);
    const float a = k / q;
    const float c = 1.0f / (a + 1.0f + k * k);
    m_highpass = {c, -2.0f * c, c, -2.0f * (k * k - 1.0f) * c, -(1.0f - a + k * k) * c};
}

void DualFilterDidiro::chooseSampleStep()
{
    if (!m_blend.isSettled())
        m_step = Step::Crossfade;
    else
        m_step = lowpassMode ? Step::LowpassOnly : Step::HighpassOnly;
}

float DualFilterDidiro::processSample(int channel, float x)
{
    switch (m_step) {
    case Step::LowpassOnly: return m_lowpassHistory[channel].process(m_lowpass, x);
    case Step::HighpassOnly: return m_highpassHistory[channel].process(m_highpass, x);
    case Step::Crossfade: break;
    }
    const float lp = m_lowpassHistory[channel].process(m_lowpass, x);
    const float hp = m_highpassHistory[channel].process(m_highpass, x);
    const float b = m_blend.current();
    if (channel == 1) {
        m_blend.advance();
        chooseSampleStep();
    }
    return lp + (hp - lp) * b;
}

void DualFilterDidiro::resetHistory()
{
    for (BiquadHistory& h : m_lowpassHistory)
        h.reset();
    for (BiquadHistory& h : m_highpassHistory)
        h.reset();
}
