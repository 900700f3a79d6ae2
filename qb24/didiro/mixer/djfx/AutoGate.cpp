#include "didiro/mixer/djfx/AutoGate.h"

#include "didiro/mixer/djfx/DelayBuffer.h"

#include <algorithm>

namespace djfx {

void AutoGate::prepare(float sampleRate)
{
    m_sampleRate = sampleRate;
    m_periodMs = 1000.0f;
    m_phase = 0.0f;
    m_phaseStep = 1.0f / sampleRate;
    m_closeEnd = 0.525f;
    m_openStart = 0.975f;
    m_slope = 40.0f;
}

void AutoGate::setPeriod(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_periodMs = ms;
    const float t = ms / 1000.0f;
    m_phaseStep = 1.0f / (t * m_sampleRate);
    const float e = std::min(0.025f * t, 0.5f * t) / t;
    m_closeEnd = 0.5f + e;
    m_openStart = 1.0f - e;
    m_slope = 1.0f / e;
}

void AutoGate::render(float** io, int frames)
{
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        float gain = 0.0f;
        if (m_phase < 0.5f)
            gain = 1.0f;
        else if (m_phase < m_closeEnd)
            gain = (m_closeEnd - m_phase) * m_slope;
        else if (m_phase > m_openStart)
            gain = (m_phase - m_openStart) * m_slope;
        l[i] *= gain;
        r[i] *= gain;
        m_phase += m_phaseStep;
        if (m_phase > 1.0f)
            m_phase -= 1.0f;
    }
}

} // namespace djfx
