#include "app/DeckDoubleControl.h"

#include "app/DeckControl.h"

DeckDoubleControl::DeckDoubleControl(StateNode* parent, StateMap* stateMap, SyncControl*,
                                     const std::vector<zul::refptr<DeckControl>>&)
    : RefcountedStateNode(parent, "DeckDouble", stateMap)
{}

DeckDoubleControl::~DeckDoubleControl() = default;
