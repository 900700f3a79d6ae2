// djfx::Fader<Provider>: the gain part of every fader of the mixer (channel, master and cue
// volume, trim, crossfader). A 7-bit position (0 to 127) becomes a linear gain through the
// provider's curve table; the gain is smoothed per sample and multiplies both channels.
// setPosition, setCurve and setReversed run on the idle thread; processSamples on an audio
// thread. A fader starts settled at gain 0 until its control sets the first position.
#pragma once

#include "didiro/mixer/SmoothedValue.h"
#include "didiro/mixer/djfx/FaderCurveProviders.h"

#include <algorithm>
#include <cstdint>

namespace djfx {

// What all faders share: the smoother, the curve and the position.
template <class Provider>
class FaderBase
{
public:
    FaderBase() = default;
    virtual ~FaderBase() = default;

    // Stores the position (clamped to 0..127) and makes the curve's gain at it the target.
    virtual void setPosition(int position) { applyPosition(std::clamp(position, 0, 127)); }
    // Stores the curve setting (clamped to 0..127) and retargets the gain at the stored position.
    void setCurve(int curve)
    {
        m_curve.store(uint8_t(std::clamp(curve, 0, 127)));
        applyPosition(m_position.load());
    }

    // For each sample: advance the smoother, then out = in x the smoothed gain on both channels
    // (input and output may be the same arrays).
    void processSamples(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        int frames)
    {
        if (m_gain.isSettled()) {
            const float g = m_gain.current();
            for (int i = 0; i < frames; ++i) {
                outLeft[i] = inLeft[i] * g;
                outRight[i] = inRight[i] * g;
            }
            return;
        }
        for (int i = 0; i < frames; ++i) {
            m_gain.advance();
            const float g = m_gain.current();
            outLeft[i] = inLeft[i] * g;
            outRight[i] = inRight[i] * g;
        }
    }

    int curve() const { return m_curve.load(); }
    int position() const { return m_position.load(); }
    float targetGain() const { return m_targetGain.load(); }
    const SmoothedValue& gain() const { return m_gain; }
    SmoothedValue& gain() { return m_gain; }

protected:
    void applyPosition(int position)
    {
        m_position.store(uint8_t(position));
        const float g = Provider::gain(m_curve.load(), position);
        m_targetGain.store(g);
        m_gain.setTarget(g);
    }

    SmoothedValue m_gain;
    zul::Relaxed<uint8_t> m_curve{64};
    zul::Relaxed<uint8_t> m_position{127};
    zul::Relaxed<float> m_targetGain{1.0f};
};

// Channel, master and cue volume; trim.
template <class Provider>
class Fader : public FaderBase<Provider>
{
};

// The crossfader: positions may count from the other end (a channel's reverse switch).
template <>
class Fader<CrossfaderCurveProvider> : public FaderBase<CrossfaderCurveProvider>
{
public:
    void setPosition(int position) override
    {
        int p = std::clamp(position, 0, 127);
        if (m_reversed.load())
            p = 127 - p;
        m_lastPosition.store(uint8_t(p));
        applyPosition(p);
    }
    // Switching the direction turns the stored position into 127 minus itself and retargets
    // the gain at once.
    void setReversed(bool reversed)
    {
        if (m_reversed.load() == reversed)
            return;
        m_reversed.store(reversed);
        const int p = 127 - position();
        m_lastPosition.store(uint8_t(p));
        applyPosition(p);
    }
    bool isReversed() const { return m_reversed.load(); }
    int lastPosition() const { return m_lastPosition.load(); }

private:
    zul::Relaxed<bool> m_reversed{false};
    zul::Relaxed<uint8_t> m_lastPosition{64};
};

} // namespace djfx
