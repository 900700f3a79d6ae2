// zulEnvelopes::EnvelopeInterface and zulEnvelopes::FirstOrderPeak: envelope followers. A
// first-order peak follower jumps to every larger magnitude and otherwise decays by a constant
// factor per sample. Used on one audio thread at a time.
#pragma once

namespace zulEnvelopes {

class EnvelopeInterface
{
public:
    virtual ~EnvelopeInterface() = default;
    // Feeds one magnitude and returns the new envelope value.
    virtual float process(float magnitude) = 0;
};

class FirstOrderPeak : public EnvelopeInterface
{
public:
    FirstOrderPeak(float sampleRate, float release) : m_sampleRate(sampleRate), m_release(release)
    {}

    float process(float magnitude) override
    {
        m_value = magnitude >= m_value ? magnitude : m_value * m_release;
        return m_value;
    }

    // Back to 0 with a new rate and per-sample decay factor.
    void reset(float sampleRate, float release)
    {
        m_sampleRate = sampleRate;
        m_release = release;
        m_value = 0.0f;
    }

    float sampleRate() const { return m_sampleRate; }
    float release() const { return m_release; }
    float value() const { return m_value; }

private:
    float m_sampleRate;
    float m_release;
    float m_value = 0.0f;
};

} // namespace zulEnvelopes
