// MasterControl: the didiro's master section, the node "/Didiro/Master" with the master tempo and
// the didiro-wide settings that belong to no single deck. This part creates the master tempo
// ("MasterTempo", registered, 0 to 1000 BPM, 120 at first), keeps the master deck and takes the
// applied master tempo from any thread (setMasterTempo, also from the audio thread), which the
// didiro's idle tick writes into "MasterTempo". The rest of the class (the full property table
// and its reactions) comes with the master section. Built on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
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
    // Any thread (the audio thread too: it only writes a double and a flag): stores the applied
    // master tempo and marks it pending for the idle tick.
    void setMasterTempo(double bpm);
    double appliedMasterTempo() const { return m_appliedMasterTempo.load(); }
    bool isMasterTempoPending() const { return m_masterTempoPending.load(); }
    // Idle thread (the didiro idle tick): a pending tempo is written into "MasterTempo" and the
    // flag cleared. Answers whether it wrote.
    bool applyPendingMasterTempo();

    // A negative index means none (the number of decks).
    void setMasterDeck(int index);
    int masterDeck() const { return m_masterDeck; }

private:
    std::vector<zul::refptr<DeckControl>> m_decks;
    int m_numberOfDecks;
    zul::refptr<Property> m_masterTempo;
    int m_masterDeck;
    std::atomic<double> m_appliedMasterTempo{-1.0};
    std::atomic<bool> m_masterTempoPending{false};
};
