// MixerControl: the didiro's mixer section, the node "Mixer" under "/Didiro". Creates the mixer on
// first use. The mixer subsystem fills in the channel controls; this is the seam. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class LocationControl;
class Mixer;
class PreviewPlayerController;
class StateMap;
class ZonePlayerController;

class MixerControl : public RefcountedStateNode
{
public:
    MixerControl(StateNode* parent, StateMap* stateMap, LocationControl* locationControl,
                 ZonePlayerController* zonePlayer, PreviewPlayerController* previewPlayer);
    ~MixerControl() override;

    // The mixer, created on the first call.
    zul::refptr<Mixer> mixer();
    bool hasMixer() const { return static_cast<bool>(m_mixer); }

private:
    zul::refptr<Mixer> m_mixer;
};
