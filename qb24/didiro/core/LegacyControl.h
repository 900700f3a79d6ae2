// LegacyControl: the unnamed node under "/Didiro" that keeps the older paths of deck values
// working (the redirects "/Didiro/Deck%1/Track/CurrentBPM" to "/Didiro/Deck%1/CurrentBPM" are made
// by the didiro set-up while this node exists). Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class LegacyControl : public RefcountedStateNode
{
public:
    LegacyControl(StateNode* parent, StateMap* stateMap);
    ~LegacyControl() override;
};
