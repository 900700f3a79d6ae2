// AutoPlayControl: plays the tracks of a list one after the other on the decks (node "AutoPlay"
// under "/Didiro"). The decks' transports ask it through AutoPlayControlInterface. This part
// answers that auto play never runs; the rest of the class (its source list and the advancing
// from track to track) comes with the auto-play control. Idle thread.
#pragma once

#include "didiro/transport/AutoPlayControlInterface.h"
#include "statemap/tree/RefcountedStateNode.h"

class LibrarianController;
class StateMap;

class AutoPlayControl : public RefcountedStateNode, public AutoPlayControlInterface
{
public:
    // librarianController may be null.
    AutoPlayControl(StateNode* parent, StateMap* stateMap,
                    LibrarianController* librarianController);
    ~AutoPlayControl() override;

    // ---- AutoPlayControlInterface -----------------------------------------------------------
    bool isAutoPlayActive(int deckIndex) const override;
    void refreshSource() override {}
    bool isSourceSingleTrackCollection() const override { return false; }
    void advance(int deckIndex, bool forward, bool forcePlay) override;
    void fileLoaded(int deckIndex, const QString& path) override;
};
