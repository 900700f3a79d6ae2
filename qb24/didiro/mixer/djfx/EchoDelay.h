// djfx::EchoDelay: the echo line of the DJ effects (Echo, Delay, the Hall's echo, the ping pong's
// two lines and the wash): a tempo-synced delay with feedback and pass-through whose delay changes
// crossfade over 18 ms. Audio thread, apart from allocate and prepare.
#pragma once

#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/DelayBuffer.h"

namespace djfx {

class EchoDelay
{
public:
    // Feedback of the release and of Amount 1: 3 dB down per repeat.
    static constexpr float ReleaseFeedback = 0.70794576f;

    bool allocate() { return m_ring.allocate(); }
    void prepare(float sampleRate);

    // The block in place (the first render after preparation starts at the target delay).
    void render(float** io, int frames);
    // One frame; beginBlock must have run in this block.
    void beginBlock();
    void processFrame(float inL, float inR, float& outL, float& outR);

    // Activation: empties the ring (what was written before reads as silence), write position
    // and feedback states.
    void clear();
    void passThroughOn() { m_passThrough.setTargetToOne(); }
    // Delay on: one repeat only (feedback 0 at once, no pass-through).
    void singleTap();
    void release() { m_feedback.setTarget(ReleaseFeedback); }
    // Amount 0..1: -12 dB to -3 dB per repeat in steps of 0.1 dB.
    void setFeedbackAmount(float amount);
    void setTime(float bpm, float beats) { setTimeMs(DelayBuffer::beatMs(bpm, beats)); }
    void setTimeMs(float ms);

    SmoothedValue& feedback() { return m_feedback; }
    SmoothedValue& passThrough() { return m_passThrough; }
    int32_t currentDelay() const { return m_currentDelay; }
    int32_t targetDelay() const { return m_targetDelay; }
    float delayMs() const { return m_delayMs; }
    DelayBuffer& ring() { return m_ring; }

    static float feedbackForAmount(float amount);

    // Records the input only (the memory of a bypassed wash): no feedback, no output.
    void record(float left, float right)
    {
        m_feedback.advance();
        m_passThrough.advance();
        m_ring.write(left, right);
        if (m_fresh < DelayBuffer::Length)
            ++m_fresh;
    }

private:
    // The frame written delay frames before the last one (silence beyond the fresh frames).
    void tap(int32_t delay, float& left, float& right) const;

    float m_sampleRate = 44100.0f;
    int32_t m_currentDelay = 0;
    int32_t m_previousDelay = 0;
    int32_t m_targetDelay = 22050;
    float m_delayMs = 500.0f;
    SmoothedValue m_feedback;
    SmoothedValue m_passThrough;
    float m_stateL = 0.0f;
    float m_stateR = 0.0f;
    float m_fade = -1.0f;
    float m_fadeStep = 1.0f / (0.018f * 44100.0f);
    // Frames written since the last clear (up to the ring's length).
    int32_t m_fresh = 0;
    DelayBuffer m_ring;
};

} // namespace djfx
