#include "didiro/core/DeckDoubleControl.h"

#include "didiro/deckcontrol/DeckControl.h"

DeckDoubleControl::DeckDoubleControl(StateNode* parent, StateMap* stateMap, SyncControl*,
                                     const std::vector<zul::refptr<DeckControl>>&)
    : RefcountedStateNode(parent, "DeckDouble", stateMap)
{}

DeckDoubleControl::~DeckDoubleControl() = default;
