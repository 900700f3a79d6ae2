// DualFilterDidiro: the filter of the one-knob dual filter: a resonant low-pass for one side of
// the knob and a high-pass for the other, with a per-sample step that runs one of them or both
// with a crossfade while the knob crosses the centre, and the smoothed wet amount, blend and
// output level. Used by ChannelDualFilter on one audio thread; not synchronised itself.
#pragma once

#include "didiro/mixer/BiquadSection.h"
#include "didiro/mixer/SmoothedValue.h"

#include <cstdint>

class DualFilterDidiro
{
public:
    enum class Step : uint8_t { LowpassOnly, HighpassOnly, Crossfade };

    DualFilterDidiro();

    void initialise(float sampleRate);
    float sampleRate() const { return m_sampleRate; }

    // Parameters of the next redesign.
    bool lowpassMode = false;
    float lowpassHz = 60.0f;
    float highpassHz = 20000.0f;
    float q = 0.7f;
    bool atEnd = false;
    // While set, the end positions of the knob do not fade the output out.
    bool endHold = false;

    // Wet amount (0 at construction), blend (0 low-pass ... 1 high-pass; 0.5 at construction) and
    // output level (1 at construction).
    SmoothedValue& wet() { return m_wet; }
    SmoothedValue& blend() { return m_blend; }
    SmoothedValue& level() { return m_level; }
    const SmoothedValue& wet() const { return m_wet; }
    const SmoothedValue& blend() const { return m_blend; }
    const SmoothedValue& level() const { return m_level; }

    // Recomputes the coefficients of the active side and sets the level target: the fully closed
    // low-pass (60 Hz) and the fully open high-pass (20000 Hz or at the end) fade the output out
    // unless endHold is set; at the end with endHold the level is 0.7.
    void redesign();
    // Crossfade while the blend moves, else the active side alone.
    void chooseSampleStep();
    Step sampleStep() const { return m_step; }

    // Filters one sample of one channel (0 left, 1 right) with the present step. In the
    // crossfade step both sections run and the blend advances once per stereo sample (with the
    // right channel).
    float processSample(int channel, float x);

    const BiquadSection& lowpass() const { return m_lowpass; }
    const BiquadSection& highpass() const { return m_highpass; }
    void resetHistory();

private:
    float m_sampleRate = 44100.0f;
    Step m_step = Step::HighpassOnly;
    BiquadSection m_lowpass;
    BiquadHistory m_lowpassHistory[2];
    BiquadSection m_highpass;
    BiquadHistory m_highpassHistory[2];
    SmoothedValue m_wet{0.0f};
    SmoothedValue m_blend{0.5f};
    SmoothedValue m_level{1.0f};
};
