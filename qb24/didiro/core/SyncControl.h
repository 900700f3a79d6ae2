// SyncControl: the unit's sync hub, the node "Sync" under "/Didiro". It owns the global sync
// control (the global master clock and the master tempo), the network sync control (its child
// "Network"; a stand-in without a network exchange) and one per-deck sync control per deck. It
// decides who leads the unit (the master source: a deck, the global master tempo or an external
// source), elects a new master deck when the master stops (the deck audible longest wins, phase
// sync and more than 30 s audible weigh more), distributes deck tempos, reacts to the buttons
// that act on all decks ("SyncAll", "UnSyncAll") and to each deck's "SetDeckToSyncMaster" and
// "UnSync", and on every idle tick carries out what the decks' audio side asked for.
//
// Threads: everything on the idle thread (property observers, the idle tick, the election);
// setSampleRate on the audio thread (an atomic).
#pragma once

#include "didiro/core/SyncControlDefinitions.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <functional>
#include <vector>

class BrellixTimer;
class DeckAudibleTimeCalculator;
class DeckControl;
class DeckSyncControl;
class GlobalSyncControl;
class KeySyncControl;
class MixerControl;
class NetworkSyncControlBase;
class StateMap;
namespace networkService {
class NetworkTimeController;
}
namespace zul {
class SyncUpdater;
}
namespace zulNetworkExchange {
class AbstractNetwork;
}

class SyncControl : public RefcountedStateNode
{
public:
    SyncControl(StateNode* parent, StateMap* stateMap,
                const std::vector<zul::refptr<DeckControl>>& decks,
                const std::vector<zul::refptr<DeckAudibleTimeCalculator>>& calculators);
    ~SyncControl() override;

    // The global sync control, one per-deck sync control per deck (each deck's participant moved
    // into its own group, its sync off, the control handed to the deck), the properties, the
    // master tempo published, the first election, "SyncAll" and "UnSyncAll".
    void setUp(zul::SyncUpdater* syncUpdater, BrellixTimer* timer, MixerControl* mixerControl);
    // With a network exchange the network sync control, without one the stand-in; registered
    // with the global sync and added as the child "Network".
    void setUpNetworkSync(zulNetworkExchange::AbstractNetwork* network,
                          networkService::NetworkTimeController* timeController);
    // Installs a network sync control made elsewhere (the network sync part and tests).
    void installNetworkSyncControl(NetworkSyncControlBase* control);
    zul::refptr<NetworkSyncControlBase> getNetworkSyncControl() const;
    // A network sync control that is not the stand-in is installed.
    bool hasNetworkSync() const { return m_networkSync; }

    // ---- Master source and election
    // --------------------------------------------------------------
    bool setMasterSource(int source);
    int masterSource() const { return m_masterSource; }
    void selectSyncMaster();
    // The election's score of a candidate deck audible for `audibleSeconds`: x 1000 when audible,
    // x 1000 in phase sync, x 1000 when audible for more than 30 s.
    static double electionScore(double audibleSeconds, bool phaseSync);
    // Seconds the deck has been audible without interruption.
    double audibleSeconds(int deckIndex) const;
    // Among the other playing synced decks, the best by the election's score gets beat sync with
    // phase re-anchoring; false when there was none.
    bool chooseDeckForNetwork(int skipDeck);

    // ---- Decks
    // ------------------------------------------------------------------------------------
    int deckCount() const { return int(m_decks.size()); }
    zul::refptr<DeckControl> deck(int index) const;
    zul::refptr<DeckSyncControl> deckSyncControl(int index) const;
    // The child "KeySync" (made by setUp), null before.
    zul::refptr<KeySyncControl> keySyncControl() const;
    const std::vector<zul::refptr<DeckSyncControl>>& trackDeckSyncControls() const
    {
        return m_deckSyncControls;
    }
    // The deck's active player runs.
    static bool isDeckPlaying(const DeckControl* deck);
    bool isDeckSyncOn(int index) const;
    bool anyOtherSyncedDeckPlaying(int deckIndex) const;
    bool anyOtherDeckLeadsPhase(int deckIndex) const;
    bool anyOtherDeckSyncOn(int deckIndex) const;
    void setDeckTempo(int deckIndex, double tempo);
    void updateAnyOtherSyncedDeckPlaying();
    void updateSpeedSliderEnabled();
    double deckTempoEntry(int index) const;

    // ---- Global clock
    // -----------------------------------------------------------------------------
    GlobalSyncControl* globalSyncControl() const { return m_globalSync.get(); }
    bool isTempoLocked() const { return m_tempoLocked; }
    // The global clock's beat (idle thread).
    void setGlobalBeat(double beat);
    // "/Didiro/Master/MasterTempo" := tempo.
    void setMasterTempoProperty(double tempo);

    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }

    // Idle thread, once per didiro idle tick.
    void idle();
    int idleCount() const { return m_idleCount; }
    // Audio thread, before every block's sync step: the stream's rate for the global clock.
    void setSampleRate(double sampleRate);
    double sampleRate() const { return m_sampleRate.load(); }

    // Set at quit: requests to the sync properties are ignored from then on.
    void setQuitting(bool quitting);
    bool isQuitting() const { return m_quitting.load(); }

    zul::SyncUpdater* syncUpdater() const { return m_syncUpdater.get(); }

    void stateChanged(Property* property) override;

private:
    void idleDeck(int index, DeckSyncControl& control);
    // The playing deck with the best election score among those `candidate` accepts; -1: none.
    int bestScoredDeck(const std::function<bool(int, DeckSyncControl&)>& candidate) const;
    void resignAndElect(DeckSyncControl& control);

    zul::refptr<StateMap> m_stateMap;
    std::vector<zul::refptr<DeckControl>> m_decks;
    std::vector<zul::refptr<DeckAudibleTimeCalculator>> m_calculators;
    std::vector<zul::refptr<DeckSyncControl>> m_deckSyncControls;
    zul::refptr<KeySyncControl> m_keySync;
    zul::refptr<GlobalSyncControl> m_globalSync;
    zul::refptr<NetworkSyncControlBase> m_network;
    zul::refptr<zul::SyncUpdater> m_syncUpdater;
    std::vector<double> m_deckTempos;
    std::vector<zul::refptr<Property>> m_setDeckToSyncMaster, m_unSync, m_speedProperties;
    zul::refptr<Property> m_tempoLock, m_masterDeckSet, m_showMasterStatus, m_networkSyncMode,
        m_syncAll, m_unSyncAll, m_masterTempo, m_masterTempoProxy, m_speedEditableWithoutTrack,
        m_forceGlobalMaster;
    int m_masterSource = SyncControlDefinitions::NoSource;
    bool m_tempoLocked = false;
    bool m_showMasterStatusOn = false;
    bool m_suspended = false;
    bool m_networkSync = false;
    int m_idleCount = 0;
    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<bool> m_quitting{false};
};
