// CueChannelControl: the node "/Didiro/Mixer/Cue" of the headphone (cue) mix. Holds the cue chain;
// the cue section's own controls (cue mix, metronome, volume, limiter, meter) are added by its
// initialisation. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class CueChannel;
namespace zul {
class SyncGroup;
}

class CueChannelControl : public RefcountedStateNode
{
public:
    CueChannelControl(StateNode* parent, StateMap* stateMap, CueChannel* chain);
    ~CueChannelControl() override;

    CueChannel* chain() const { return m_chain.get(); }
    // Hands the cue metronome to the sync group once a metronome exists; nothing otherwise.
    void attachSyncGroup(zul::SyncGroup* group);

private:
    zul::refptr<CueChannel> m_chain;
};
