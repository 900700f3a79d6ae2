// ChannelSweepFx: the sweep-effect stage of a mixer channel. It runs an inner chain of sweep
// effects (dual filter, wash), which the sweep control appends and switches between through their
// bypass requests. process runs on the channel's audio thread; addEffect on the idle thread.
#pragma once

#include "didiro/Dsp.h"
#include "statemap/base/refptr.h"

namespace zul {
class DspChain;
}

class ChannelSweepFx : public zul::Dsp
{
public:
    ChannelSweepFx();
    ~ChannelSweepFx() override;

    zul::DspChain* effects() const { return m_effects.get(); }
    // Appends an effect at the end of the inner chain. Idle thread.
    void addEffect(zul::Dsp* effect);

    // Delivers the input into the output and runs the inner chain on it in place.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void idle() override;
    void syncChanged(int flags, double beatDistance) override;
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

private:
    zul::refptr<zul::DspChain> m_effects;
};
