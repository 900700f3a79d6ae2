// LegacyControl: the unnamed node under "/Didiro" that keeps the older paths of deck values
// working (redirect properties). Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class LegacyControl : public RefcountedStateNode
{
public:
    LegacyControl(StateNode* parent, StateMap* stateMap);
    ~LegacyControl() override;
};
