// DeckDoubleControl: copies one deck's track and position onto another deck of the unit (node
// "DeckDouble" under "/Didiro"). The rest of the class (its properties and the copying) comes with
// the deck doubling. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class DeckControl;
class StateMap;
class SyncControl;

class DeckDoubleControl : public RefcountedStateNode
{
public:
    DeckDoubleControl(StateNode* parent, StateMap* stateMap, SyncControl* syncControl,
                      const std::vector<zul::refptr<DeckControl>>& decks);
    ~DeckDoubleControl() override;
};
