// MasterControl: the didiro's master section, the node "/Didiro/Master" with the master tempo and
// the didiro-wide settings that belong to no single deck. This seam creates the master tempo
// ("MasterTempo", registered, 0 to 1000 BPM, 120 at first) and keeps the applied master tempo and
// master deck; the full property table and its reactions are added by the master section's own
// work. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class BrellixTimer;
class DeckControl;
class StateMap;

class MasterControl : public RefcountedStateNode
{
public:
    MasterControl(StateNode* parent, StateMap* stateMap, BrellixTimer* timer,
                  const std::vector<zul::refptr<DeckControl>>& decks);
    ~MasterControl() override;

    // The unnormalised value of "MasterTempo".
    double masterTempoValue() const;
    // Stores the applied master tempo.
    void setMasterTempo(double bpm) { m_appliedMasterTempo = bpm; }
    double appliedMasterTempo() const { return m_appliedMasterTempo; }
    // A negative index means none (the number of decks).
    void setMasterDeck(int index);
    int masterDeck() const { return m_masterDeck; }

private:
    std::vector<zul::refptr<DeckControl>> m_decks;
    int m_numberOfDecks;
    zul::refptr<Property> m_masterTempo;
    int m_masterDeck;
    double m_appliedMasterTempo = -1.0;
};
