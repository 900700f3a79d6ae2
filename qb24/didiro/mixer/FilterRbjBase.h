// zulFilter::FilterRbjBase with zulFilter::FilterRbjLowpass and zulFilter::FilterRbjHighpass:
// designers of one second-order section in the cookbook's normalised form from an angle w
// (radians per sample) and a quality factor Q: alpha = sin w / (2Q), c = 1 / (1 + alpha);
// low-pass b1 = (1 - cos w) c, b0 = b2 = b1 / 2; high-pass b1 = -(1 + cos w) c,
// b0 = b2 = -b1 / 2; both a1 = -2 cos w c and a2 = (1 - alpha) c. Returned as a BiquadSection
// (feedback coefficients negated). Used on one thread at a time.
#pragma once

#include "didiro/mixer/BiquadSection.h"

namespace zulFilter {

class FilterRbjBase
{
public:
    virtual ~FilterRbjBase() = default;

    void setSampleRate(float rate) { m_sampleRate = rate; }
    float sampleRate() const { return m_sampleRate; }
    // Normalised frequency: 2 pi f / sample rate.
    void setFrequency(float w) { m_w = w; }
    float frequency() const { return m_w; }
    // Resonance: the section's Q (kept above 0.01).
    void setResonance(float q) { m_q = q > 0.01f ? q : 0.01f; }
    float resonance() const { return m_q; }

    virtual BiquadSection compute() const = 0;

protected:
    float m_sampleRate = 44100.0f;
    float m_w = 0.1f;
    float m_q = 0.7071f;
};

class FilterRbjLowpass : public FilterRbjBase
{
public:
    BiquadSection compute() const override;
};

class FilterRbjHighpass : public FilterRbjBase
{
public:
    BiquadSection compute() const override;
};

} // namespace zulFilter
