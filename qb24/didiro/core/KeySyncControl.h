// KeySyncControl: the node "KeySync" under "/Didiro/Sync": chooses the deck whose key the other
// players follow (the key master) and hands that deck's key to the didiro's key targets. A deck
// chosen in "ManualKeyMasterDeck" leads while it has a key (the choice returns to "Auto" when it
// has none); in "Auto" a deck with a key wins over decks without, then the deck audible longest,
// the current master keeping its role against a deck less than 0.01 s longer audible, the lower
// deck on a tie. "CurrentKeyMasterDeck" shows the master. Idle thread only (observer and idle
// step, run by the sync control's idle tick).
#pragma once

#include "didiro/SyncInfo.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <functional>
#include <vector>

class KeyTarget;

class KeySyncControl : public RefcountedStateNode
{
public:
    // What the control reads of the decks: a deck's key (fills the record and factor, returns the
    // key number, 0 without a key) and how long it has been audible, in seconds.
    struct Decks
    {
        std::function<int(int deck, int& record, double& factor)> keyInfo;
        std::function<double(int deck)> audibleSeconds;
    };

    // The deck count comes from "/Configuration/NumberOfDecks".
    KeySyncControl(StateNode* parent, StateMap* map, Decks decks);
    ~KeySyncControl() override;

    void setKeyTargets(const std::vector<zul::refptr<KeyTarget>>& targets);
    // One selection step: the master chosen, shown and its key handed to the targets.
    void idle();
    // The key master's deck index, -1 before the first step.
    int currentMaster() const { return m_currentMaster; }
    int deckCount() const { return int(m_deckCount); }

protected:
    void stateChanged(Property* property) override;

private:
    int keyOf(int deck, int& record, double& factor) const;
    int chooseAutomatically() const;

    Decks m_decks;
    std::vector<zul::refptr<KeyTarget>> m_targets;
    zul::refptr<Property> m_manual, m_current;
    int m_manualSelection = 0;
    int m_currentMaster = -1;
    unsigned m_deckCount = 0;
};
