#include "didiro/mixer/djfx/LfoFilter.h"

#include "didiro/mixer/djfx/DelayBuffer.h"

#include <algorithm>
#include <cmath>

namespace djfx {

void LfoFilter::prepare(float sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    m_sampleRate = sampleRate;
    m_low[0] = m_low[1] = m_band[0] = m_band[1] = 0.0f;
    m_lowCoefficient = float(2.0 * std::sin(pi * 150.0 / double(sampleRate)));
    m_highCoefficient = float(2.0 * std::sin(pi * 4000.0 / double(sampleRate)));
    m_damping = 0.3619275f;
    m_periodMs = 5000.0f;
    m_phase = 0.0f;
    m_phaseStep = 1.0f / (5.0f * sampleRate);
}

void LfoFilter::setResonance(float amount)
{
    const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.5f;
    m_damping = 2.0f * (1.0f - std::pow(0.1f + 0.7f * a, 0.25f));
}

void LfoFilter::setPeriod(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_periodMs = ms;
    m_phaseStep = 1.0f / (ms * 0.001f * m_sampleRate);
}

void LfoFilter::render(float** io, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const float tri = m_phase < 0.5f ? 1.0f - 2.0f * m_phase : 2.0f * m_phase - 1.0f;
        const float s = tri * tri;
        const float f =
            m_lowCoefficient + (m_highCoefficient - m_lowCoefficient) * s * s * (2.0f - s);
        for (int c = 0; c < 2; ++c) {
            float& low = m_low[c];
            float& band = m_band[c];
            const float x = io[c][i];
            low += f * band;
            band += f * (x - m_damping * band - low);
            const float first = low;
            low += f * band;
            band += f * (first - m_damping * band - low);
            io[c][i] = 0.5f * (first + low);
        }
        m_phase += m_phaseStep;
        if (m_phase > 1.0f)
            m_phase -= 1.0f;
    }
}

} // namespace djfx
