// ChannelSweepFx: the sweep-effect stage of a mixer channel. It runs an inner chain of sweep
// effects (dual filter, wash), each registered under a key; the sweep control lets exactly one of
// them be heard by lifting its bypass request and bypassing the others (the inner chain crossfades
// every switch over one block and keeps rendering the bypassed effects unheard). process runs on
// the channel's audio thread; registration and switching on the idle thread.
#pragma once

#include "didiro/mixer/Dsp.h"
#include "statemap/base/refptr.h"

#include <map>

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
    // Appends the effect, registers it under the key (replacing an earlier one in the registry)
    // and asks the chain to bypass it, so a newly added effect is silent. Idle thread.
    void addEffect(int key, zul::Dsp* effect);
    // The effect registered under the key, or null.
    zul::Dsp* effect(int key) const;

    // The wash effect, whose memory is cleared when the sweep is switched off while it sounds.
    void setWash(zul::Dsp* wash) { m_wash = zul::refptr<zul::Dsp>(wash); }
    zul::Dsp* wash() const { return m_wash.get(); }

    // The key of the effect that was heard last (1 at construction).
    int activeKey() const { return m_activeKey; }
    void setActiveKey(int key) { m_activeKey = key; }
    // Whether no effect is selected (the stage passes the signal); set at construction.
    bool isStageBypassed() const { return m_stageBypassed; }
    void setStageBypassed(bool bypassed) { m_stageBypassed = bypassed; }

    // Delivers the input into the output and runs the inner chain on it in place.
    int process(int inputCount, float** input, int outputCount, float** output, int frameCount,
                int* blockContext, int startFrame) override;
    void idle() override;
    void syncChanged(int flags, double beatDistance) override;
    void setStreamInfo(yqStreamInfo* info) override;
    void reserve(int maxFrames) override;

private:
    zul::refptr<zul::DspChain> m_effects;
    zul::refptr<zul::Dsp> m_wash;
    std::map<int, zul::refptr<zul::Dsp>> m_registry;
    int m_activeKey = 1;
    bool m_stageBypassed = true;
};
