// djfx::BeatBreak: the beat-break DJ effect: a 16-step pattern of sixteenth notes, each either
// live or a repeat of the first sixteenth of the current beat, with about 1 ms crossfades between
// steps. Audio thread, apart from allocate and prepare.
#pragma once

#include "didiro/mixer/djfx/DelayBuffer.h"

#include <cstdint>

namespace djfx {

class BeatBreak
{
public:
    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);
    void render(float** io, int frames);
    void start() { restart(true); }
    void stop() { restart(false); }
    // Amount 0..1 picks one of the ten patterns.
    void setPattern(float amount);
    // One step is a sixteenth note at bpm (the length in beats is not used).
    void setStep(float bpm, float beats);

    uint32_t patternWord() const { return m_pattern; }
    int32_t stepLength() const { return m_stepLength; }
    static uint32_t patternForAmount(float amount);

private:
    void restart(bool active);

    DelayBuffer m_ring;
    float m_sampleRate = 44100.0f;
    bool m_active = false;
    float m_sixteenthMs = 120.0f;
    int32_t m_counters[2] = {0, 0};
    float m_fade = 0.0f;
    float m_fadeStep = 1.0f / 44.0f;
    int16_t m_beatStep = 0;
    int16_t m_stepsLeft = 15;
    uint32_t m_shift = 0xFFFFFFFFu;
    uint32_t m_pattern = 0xFFFFFFFFu;
    int32_t m_current = 0;
    int32_t m_stepLength = 5292;
    int32_t m_loopStart = 0;
};

} // namespace djfx
