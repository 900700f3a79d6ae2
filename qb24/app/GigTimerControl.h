// GigTimerControl: counts the time of a gig (node "GigTimer" under "/Didiro"). The deck-controls
// subsystem fills it in; this is the seam. Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class GigTimerControl : public RefcountedStateNode
{
public:
    GigTimerControl(StateNode* parent, StateMap* stateMap);
    ~GigTimerControl() override;
};
