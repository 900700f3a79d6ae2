// djfx::ReverseRoll: the reverse-roll DJ effect: while off (but selected) it records the channel;
// switched on, it plays the last loop length before that moment backward, restarting with a 2 ms
// crossfade. Audio thread, apart from allocate and prepare.
#pragma once

#include "didiro/mixer/djfx/DelayBuffer.h"

namespace djfx {

class ReverseRoll
{
public:
    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void start();
    void stop();
    void setLength(float bpm, float beats);

    bool isActive() const { return m_active; }
    int32_t loopLength() const { return m_loopLength; }

private:
    float m_loopMs = 500.0f;
    float m_sampleRate = 44100.0f;
    bool m_active = false;
    int32_t m_start = 0;
    int32_t m_read = 0;
    int32_t m_secondRead = 0;
    int32_t m_loopLength = 0;
    float m_fade = 0.0f;
    float m_fadeStep = 1.0f / 88.0f;
    DelayBuffer m_ring;
};

} // namespace djfx
