// CueMetronomeControl: the node "Metronome" of the cue section: switches the cue chain's click on
// and off ("On", off on every start) and sets its level (squared), decay, pitch, accent pitch and
// accent (x 0.7). Hands the metronome to the didiro's sync group so that it follows the master
// tempo. Reacts on the thread that sets a property (normally the idle thread); the metronome reads
// its parameters per block.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class ChannelMetronome;
namespace zul {
class SyncGroup;
}

class CueMetronomeControl : public RefcountedStateNode
{
public:
    CueMetronomeControl(StateNode* parent, StateMap* stateMap, ChannelMetronome* metronome);
    ~CueMetronomeControl() override;

    ChannelMetronome* metronome() const { return m_metronome.get(); }
    // Puts the metronome into slot 0 of the group.
    void attachSyncGroup(zul::SyncGroup* group);

    void stateChanged(Property* property) override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<ChannelMetronome> m_metronome;
    zul::refptr<Property> m_on;
    zul::refptr<Property> m_level;
    zul::refptr<Property> m_decay;
    zul::refptr<Property> m_pitch;
    zul::refptr<Property> m_accentPitch;
    zul::refptr<Property> m_accent;
};
