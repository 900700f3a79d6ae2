// BeatKeeperControl: keeps the beat of the master across the decks (node "BeatKeeper" under
// "/Didiro"). The tempo-sync subsystem fills it in; this is the seam. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class DeckControl;
class StateMap;
class SyncControl;

class BeatKeeperControl : public RefcountedStateNode
{
public:
    BeatKeeperControl(StateNode* parent, StateMap* stateMap,
                      const std::vector<zul::refptr<DeckControl>>& decks, SyncControl* syncControl);
    ~BeatKeeperControl() override;
};
