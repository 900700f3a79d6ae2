// djfx::Flanger: the flanger DJ effect: a delay of 0.4 to 2 ms swept by a cosine over the rate
// period, mixed with the dry signal whose level moves with it. Audio thread, apart from allocate
// and prepare.
#pragma once

#include "didiro/mixer/djfx/DelayBuffer.h"

namespace djfx {

class Flanger
{
public:
    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void restart();
    void setPeriod(float bpm, float beats);

    int32_t minimumDelay() const { return m_minDelay; }
    int32_t maximumDelay() const { return m_maxDelay; }
    float phaseStep() const { return m_phaseStep; }

private:
    float m_sampleRate = 44100.0f;
    float m_phase = 0.0f;
    float m_phaseStep = 64.0f / (5.0f * 44100.0f);
    int32_t m_minDelay = 18;
    int32_t m_maxDelay = 88;
    int32_t m_delay = 18;
    float m_fraction = 0.0f;
    float m_periodMs = 5000.0f;
    DelayBuffer m_ring;
};

} // namespace djfx
