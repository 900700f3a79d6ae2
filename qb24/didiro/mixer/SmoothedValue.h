// SmoothedValue: a one-pole smoother for gains and other parameters of the mixer's stages. A
// control sets the target on the idle thread; the stage advances the value once per sample on
// its audio thread and reads current(). Every field is a relaxed atomic word, so the two sides
// never see torn values; the audio side may see a new target one sample before its threshold.
#pragma once

#include "didiro/Relaxed.h"

class SmoothedValue
{
public:
    // Settled at 0; the smoothing covers 1 / (0.002 x 44100) of the remaining distance per sample
    // (2 ms at 44.1 kHz, in samples, whatever the rate).
    SmoothedValue();
    explicit SmoothedValue(float initial);

    SmoothedValue(const SmoothedValue& other);
    SmoothedValue& operator=(const SmoothedValue& other);

    // New target. The value snaps to the target once within 1 % of the jump (or two float steps
    // of the target); a jump already within that distance settles at once. A target that is not
    // finite is ignored.
    void setTarget(float target);
    void setTargetToOne() { setTarget(1.0f); }
    // Current and target become the value at once, without a ramp.
    void jumpTo(float value);
    // One sample: moves current by (target - current) x coefficient and snaps within the
    // threshold; nothing once settled.
    void advance()
    {
        if (!m_settled.load())
            smoothStep();
    }

    float current() const { return m_current.load(); }
    float target() const { return m_target.load(); }
    float threshold() const { return m_threshold.load(); }
    bool isSettled() const { return m_settled.load(); }
    float coefficient() const { return m_coefficient.load(); }
    void setCoefficient(float coefficient) { m_coefficient.store(coefficient); }
    // Coefficient for a time constant of timeMs at sampleRate: 1 / (timeMs / 1000 x rate).
    // A rate or time that is not positive keeps the coefficient.
    void setTime(float sampleRate, float timeMs = 2.0f);

    static constexpr float DefaultCoefficient = 0.011337868f;

private:
    void smoothStep();

    zul::Relaxed<float> m_current{0.0f};
    zul::Relaxed<float> m_target{0.0f};
    zul::Relaxed<float> m_threshold{0.0f};
    zul::Relaxed<bool> m_settled{true};
    zul::Relaxed<float> m_coefficient{DefaultCoefficient};
};
