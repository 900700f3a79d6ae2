// djfx::ScratchEffect: the scratch-repeat DJ effect: segments of live audio alternate with
// segments that play the audio just heard backward, switched with 1 ms crossfades. Audio thread,
// apart from allocate and prepare.
#pragma once

#include "didiro/mixer/djfx/DelayBuffer.h"

namespace djfx {

class ScratchEffect
{
public:
    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void start() { restart(true); }
    void stop() { restart(false); }
    void setSegment(float bpm, float beats);

    int32_t segmentLength() const { return m_segmentLength; }
    int32_t direction() const { return m_direction; }

private:
    void restart(bool active);

    float m_sampleRate = 44100.0f;
    bool m_active = false;
    int32_t m_anchor = 0;
    int32_t m_counter = 0;
    float m_fade = 0.0f;
    float m_fadeStep = 1.0f / 44.0f;
    int32_t m_direction = 0;
    int32_t m_segmentLength = 0;
    DelayBuffer m_ring;
};

} // namespace djfx
