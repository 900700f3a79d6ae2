// CueMix: the receiver at the head of the cue (headphone) chain. It blends the main mix (its
// input) with the sum of the cue sends (its receive buffers) under five smoothly ramped gains:
// main left and right, cue left and right, and the cue level. The cue-mix control sets the split
// mode and the mix position on the idle thread; process runs on the cue chain's audio thread.
#pragma once

#include "didiro/mixer/SideChainDsp.h"

#include <atomic>

class CueMix : public zul::SideChainDsp
{
public:
    enum Gain { MainLeft, MainRight, CueLeft, CueRight, CueLevel, GainCount };

    explicit CueMix(int receiveBufferCount = 1);
    ~CueMix() override;

    bool splitCue() const { return m_splitCue.load(); }
    void setSplitCue(bool split) { m_splitCue.store(split); }
    // 0 = cue only, 1 = main only.
    float mixPosition() const { return m_mixPosition.load(); }
    void setMixPosition(float position);

    // Sets the five gain targets from the split mode and the mix position and starts the ramp:
    // split: main left max(2x - 1, 0), main right min(2x, 1), cue left min(2 - 2x, 1), cue right
    // max(1 - 2x, 0); otherwise an equal-power blend, main sqrt(x) and cue sqrt(1 - x) on both
    // sides; the cue level is 1. Idle thread.
    void applyMixLaw();
    // Sets one gain target and starts the ramp. Idle thread.
    void setGainTarget(Gain gain, float target);
    // Every gain takes its target at once (for the chain's builder, before the chain runs).
    void snapGains();

    float gainTarget(Gain gain) const { return m_targets[gain].load(); }
    float gainCurrent(Gain gain) const { return m_currents[gain].load(); }
    bool isRamping() const { return m_rampingGains.load(); }

    // Input: the main mix; output: the cue chain's buffer; the received cue sends come from the
    // receive buffers, which are zeroed afterwards. Calls without two channels on both sides
    // change nothing.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;

private:
    zul::Relaxed<bool> m_splitCue{false};
    zul::Relaxed<float> m_mixPosition{0.0f};
    zul::Relaxed<float> m_targets[GainCount];
    zul::Relaxed<float> m_currents[GainCount];
    std::atomic<bool> m_rampingGains{false};
};
