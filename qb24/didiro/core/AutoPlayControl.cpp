#include "didiro/core/AutoPlayControl.h"

AutoPlayControl::AutoPlayControl(StateNode* parent, StateMap* stateMap, LibrarianController*)
    : RefcountedStateNode(parent, "AutoPlay", stateMap)
{}

AutoPlayControl::~AutoPlayControl() = default;

bool AutoPlayControl::isAutoPlayActive(int) const
{
    return false;
}

void AutoPlayControl::advance(int, bool, bool) {}

void AutoPlayControl::fileLoaded(int, const QString&) {}
