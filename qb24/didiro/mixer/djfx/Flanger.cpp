#include "didiro/mixer/djfx/Flanger.h"

#include <cmath>

namespace djfx {

namespace {

struct CosineTable
{
    CosineTable()
    {
        for (int k = 0; k < 64; ++k)
            values[k] = float(std::cos(2.0 * 3.14159265358979323846 * k / 64.0));
        values[64] = 1.0f;
    }
    float values[65];
};

const CosineTable& cosineTable()
{
    static const CosineTable table;
    return table;
}

} // namespace

void Flanger::prepare(float sampleRate)
{
    cosineTable();
    m_sampleRate = sampleRate;
    m_phase = 0.0f;
    m_phaseStep = 64.0f / (5.0f * sampleRate);
    m_minDelay = int32_t(std::floor(0.5 + 0.0004 * double(sampleRate)));
    m_maxDelay = int32_t(std::floor(0.5 + 0.002 * double(sampleRate)));
    m_delay = m_minDelay;
    m_fraction = 0.0f;
    m_periodMs = 5000.0f;
}

void Flanger::restart()
{
    m_phase = 0.0f;
    m_delay = m_minDelay;
}

void Flanger::setPeriod(float bpm, float beats)
{
    const float ms = DelayBuffer::beatMs(bpm, beats);
    if (!(ms > 0.0f))
        return;
    m_periodMs = ms;
    m_phaseStep = 64.0f / (ms * 0.001f * m_sampleRate);
}

void Flanger::render(float** io, int frames)
{
    if (!m_ring.isAllocated())
        return;
    const float* table = cosineTable().values;
    float* l = io[0];
    float* r = io[1];
    for (int i = 0; i < frames; ++i) {
        const float h = m_phase;
        const int k = int(h);
        m_phase = h + m_phaseStep;
        if (m_phase >= 64.0f)
            m_phase = std::fmod(m_phase, 64.0f);
        const float m = table[k] + (table[k + 1] - table[k]) * (h - float(k));
        const float dryGain = 0.7f - 0.3f * m;
        const int32_t previous = m_delay > 0 ? m_delay : 1;
        const int32_t d =
            int32_t(double(m_minDelay) + (0.5 - 0.5 * double(m)) * double(m_maxDelay - m_minDelay));
        m_delay = d;
        const float inL = l[i];
        const float inR = r[i];
        m_ring.write(inL, inR);
        const int64_t w = m_ring.writePosition();
        const float aL = m_ring.left(w - d - 1);
        const float aR = m_ring.right(w - d - 1);
        const float bL = m_ring.left(w - d);
        const float bR = m_ring.right(w - d);
        const float f = m_fraction;
        m_fraction = f + float(d) / float(previous);
        while (m_fraction > 1.0f) {
            m_fraction -= 1.0f;
            ++m_delay;
        }
        l[i] = (aL + (bL - aL) * f) * 0.85f + dryGain * inL;
        r[i] = (aR + (bR - aR) * f) * 0.85f + dryGain * inR;
    }
}

} // namespace djfx
