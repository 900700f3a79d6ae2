#include "app/AutoPlayControl.h"

AutoPlayControl::AutoPlayControl(StateNode* parent, StateMap* stateMap, LibrarianController*)
    : RefcountedStateNode(parent, "AutoPlay", stateMap)
{}

AutoPlayControl::~AutoPlayControl() = default;
