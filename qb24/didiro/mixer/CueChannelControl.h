// CueChannelControl: the node "/Didiro/Mixer/Cue" of the headphone (cue) mix. Fills the cue chain
// with the stages the configuration asks for, each with its control as a child node: the cue mix
// (index 0, "CueMix"), a side-chain receiver (1), the metronome (2, "Metronome"), the cue volume
// (3, "Volume"), the limiter (4, "Limiter") and the meter (5, "Meter"). Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class CueChannel;
class CueMetronomeControl;
class CueMixControl;
class LimiterControl;
class MeterControl;
class VolumeControl;
namespace zul {
class SideChainDsp;
class SyncGroup;
} // namespace zul

class CueChannelControl : public RefcountedStateNode
{
public:
    static constexpr unsigned CueMixIndex = 0;
    static constexpr unsigned SideChainIndex = 1;
    static constexpr unsigned MetronomeIndex = 2;
    static constexpr unsigned VolumeIndex = 3;
    static constexpr unsigned LimiterIndex = 4;
    static constexpr unsigned MeterIndex = 5;

    CueChannelControl(StateNode* parent, StateMap* stateMap, CueChannel* chain);
    ~CueChannelControl() override;

    CueChannel* chain() const { return m_chain.get(); }
    VolumeControl* volumeControl() const { return m_volumeControl.get(); }
    CueMetronomeControl* metronomeControl() const { return m_metronomeControl.get(); }
    LimiterControl* limiterControl() const { return m_limiterControl.get(); }
    MeterControl* meterControl() const { return m_meterControl.get(); }
    CueMixControl* cueMixControl() const { return m_cueMixControl.get(); }
    zul::SideChainDsp* sideChain() const { return m_sideChain.get(); }

    // Hands the cue metronome to the sync group when a metronome exists; nothing otherwise.
    void attachSyncGroup(zul::SyncGroup* group);

private:
    zul::refptr<CueChannel> m_chain;
    zul::refptr<VolumeControl> m_volumeControl;
    zul::refptr<CueMetronomeControl> m_metronomeControl;
    zul::refptr<LimiterControl> m_limiterControl;
    zul::refptr<MeterControl> m_meterControl;
    zul::refptr<CueMixControl> m_cueMixControl;
    zul::refptr<zul::SideChainDsp> m_sideChain;
};
