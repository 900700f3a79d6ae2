// ScratchPreferencesControl: the node "Scratching" under "/Client/Preferences" with the tuning
// values of spin stops, mouse scratching and nudging (never saved). Built on the idle thread; it
// observes its properties but does nothing on a change.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class ScratchPreferencesControl : public RefcountedStateNode
{
public:
    ScratchPreferencesControl(zul::INode* parent, StateMap* map);
    ~ScratchPreferencesControl() override;
};
