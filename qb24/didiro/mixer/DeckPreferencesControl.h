// DeckPreferencesControl: the node "DeckPreferences" under "/Client/Preferences" (skip protection
// and the relative-mode behaviour of the platter). Built on the idle thread; it reacts to nothing.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;

class DeckPreferencesControl : public RefcountedStateNode
{
public:
    DeckPreferencesControl(zul::INode* parent, StateMap* map);
    ~DeckPreferencesControl() override;
};
