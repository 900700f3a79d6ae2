// AutoPlayControl: plays the tracks of a list one after the other on the decks (node "AutoPlay"
// under "/Didiro"). The deck-controls subsystem fills it in; this is the seam. Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class LibrarianController;
class StateMap;

class AutoPlayControl : public RefcountedStateNode
{
public:
    AutoPlayControl(StateNode* parent, StateMap* stateMap,
                    LibrarianController* librarianController);
    ~AutoPlayControl() override;
};
