// DeckDoubleControl: copies one deck's track and position onto another (node "DeckDouble" under
// "/Didiro"). The tempo-sync subsystem fills it in; this is the seam. Idle thread.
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
