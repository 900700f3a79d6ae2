// djfx::Roll: the roll DJ effect: from the moment it is switched on, the channel is recorded and
// the first loop length of it repeats, each restart crossfaded over about 1 ms. Audio thread,
// apart from allocate and prepare.
#pragma once

#include "didiro/mixer/djfx/DelayBuffer.h"

namespace djfx {

class Roll
{
public:
    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void start();
    void stop() { m_active = false; }
    void setLength(float bpm, float beats);

    bool isActive() const { return m_active; }
    int32_t loopLength() const { return m_loopLength; }

private:
    float m_sampleRate = 44100.0f;
    DelayBuffer m_ring;
    bool m_active = false;
    float m_fade = 0.0f;
    float m_fadeStep = 1.0f / 44.0f;
    int32_t m_recorded = 0;
    int32_t m_start = 0;
    int32_t m_counters[2] = {0, 0};
    int32_t m_loopLength = 0;
    int32_t m_current = 0;
};

} // namespace djfx
