#include "app/BeatKeeperControl.h"

#include "app/DeckControl.h"

BeatKeeperControl::BeatKeeperControl(StateNode* parent, StateMap* stateMap,
                                     const std::vector<zul::refptr<DeckControl>>&, SyncControl*)
    : RefcountedStateNode(parent, "BeatKeeper", stateMap)
{}

BeatKeeperControl::~BeatKeeperControl() = default;
