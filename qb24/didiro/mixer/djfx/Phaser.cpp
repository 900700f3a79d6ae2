#include "didiro/mixer/djfx/Phaser.h"

#include "didiro/mixer/djfx/DelayBuffer.h"

#include <algorithm>

namespace djfx {

void Phaser::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_last[0] = m_last[1] = 0.0f;
    std::fill(std::begin(m_states), std::end(m_states), 0.0f);
    m_phase = 0.0f;
    m_phaseStep = 1.0f / (5.0f * sampleRate);
    m_periodMs = 5000.0f;
}

void Phaser::setPeriod(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_periodMs = ms;
    m_phaseStep = 1.0f / (ms * 0.001f * m_sampleRate);
}

void Phaser::render(float** io, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const float m = m_phase < 0.5f ? 1.0f - 2.0f * m_phase : 2.0f * m_phase - 1.0f;
        const float t = 1.0f - 0.4f * m;
        const float fc = 400.0f + 3600.0f * m * m * (2.0f - m);
        const float w = 2.0f * fc / m_sampleRate;
        const float a = (1.0f - w) / (1.0f + w);
        for (int c = 0; c < 2; ++c) {
            float x = t * io[c][i] + 0.89f * m_last[c];
            float* s = m_states + 6 * c;
            for (int k = 0; k < 6; ++k) {
                const float y = s[k] - a * x;
                s[k] = x + a * y;
                x = y;
            }
            m_last[c] = x;
            io[c][i] = x;
        }
        m_phase += m_phaseStep;
        if (m_phase > 1.0f)
            m_phase -= 1.0f;
    }
}

} // namespace djfx
