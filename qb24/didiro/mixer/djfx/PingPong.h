// djfx::PingPong: the ping-pong DJ effect: four tempo-synced steps (dry; one step back leaning
// left; two steps back leaning right; two steps back centred) over two plain echo lines. Audio
// thread, apart from allocate and prepare.
#pragma once

#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/EchoDelay.h"

namespace djfx {

class PingPong
{
public:
    bool allocate() { return m_a.allocate() && m_b.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void clear();
    // Amount 0..1: the leaning side's other channel falls to 1 - amount.
    void setWidth(float amount);
    void setStep(float bpm, float beats);

    int32_t phase() const { return m_phase; }
    int32_t stepLength() const { return m_stepLength; }

private:
    float m_sampleRate = 44100.0f;
    float m_width = 1.0f;
    int32_t m_phase = 0;
    int32_t m_counter = 0;
    int32_t m_stepLength = 22050;
    SmoothedValue m_feed, m_dry, m_firstTap, m_secondTap, m_left, m_right;
    EchoDelay m_a;
    EchoDelay m_b;
};

} // namespace djfx
