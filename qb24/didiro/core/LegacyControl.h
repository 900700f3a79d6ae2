// LegacyControl: the unnamed node under "/Didiro" that keeps the older paths of deck values
// working: for every configured deck, "/Didiro/Deck%1/Track/CurrentBPM" is a redirect to the
// deck's "/Didiro/Deck%1/CurrentBPM", so reading or writing the old path reaches the current
// tempo. It reacts to nothing. Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class LegacyControl : public RefcountedStateNode
{
public:
    LegacyControl(StateNode* parent, StateMap* stateMap);
    ~LegacyControl() override;

    // Points the older paths of decks 1 to the configured number of decks at the current ones.
    void redirectOlderPaths();
};
