// GigTimerControl: counts the time of a gig (node "GigTimer" under "/Didiro"). The rest of the
// class (its properties and the counting) comes with the gig timer control. Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class GigTimerControl : public RefcountedStateNode
{
public:
    GigTimerControl(StateNode* parent, StateMap* stateMap);
    ~GigTimerControl() override;
};
