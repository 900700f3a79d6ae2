// SyncControl: the didiro's tempo and phase sync between the decks and with other units (node
// "Sync" under "/Didiro"). This part creates the per-deck sync actions, holds the network sync
// part, takes the stream's sample rate for its tempo source once per audio block, runs its idle
// work and carries the quitting flag that the didiro raises at quit (from then on it ignores
// requests). The rest of the class (master election, the per-deck sync controls that join the
// decks to the sync groups, network sync) comes with the tempo sync. Built on the idle thread;
// setSampleRate runs on the audio thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <atomic>
#include <vector>

class BrellixTimer;
class DeckAudibleTimeCalculator;
class DeckControl;
class MixerControl;
class StateMap;
namespace networkService {
class NetworkTimeController;
}
namespace zul {
class SyncUpdater;
}
namespace zulNetworkExchange {
class Network;
}

class SyncControl : public RefcountedStateNode
{
public:
    // The sync control of one track deck; listed by the sync control, told when the unit quits.
    class TrackDeckSyncControl : public zul::refcounted
    {
    public:
        void setQuitting(bool quitting) { m_quitting.store(quitting); }
        bool isQuitting() const { return m_quitting.load(); }

    private:
        std::atomic<bool> m_quitting{false};
    };

    SyncControl(StateNode* parent, StateMap* stateMap,
                const std::vector<zul::refptr<DeckControl>>& decks,
                const std::vector<zul::refptr<DeckAudibleTimeCalculator>>& calculators);
    ~SyncControl() override;

    // Creates "SetDeckToSyncMaster", "UnSync" and "SyncAll" under each "/Didiro/Deck%1/" and
    // keeps the sync updater.
    void createDeckSyncActions(zul::SyncUpdater* syncUpdater, BrellixTimer* timer,
                               MixerControl* mixerControl);
    // With a network, keeps a network sync part; without one, drops it.
    void createNetworkSync(zulNetworkExchange::Network* network,
                           networkService::NetworkTimeController* timeController);
    bool hasNetworkSync() const { return m_networkSync; }

    // Idle thread, once per didiro idle tick.
    void idle();
    int idleCount() const { return m_idleCount; }
    // Audio thread, once per block: the stream's sample rate for the tempo source.
    void setSampleRate(double sampleRate) { m_sampleRate.store(sampleRate); }
    double sampleRate() const { return m_sampleRate.load(); }

    // Set at quit: requests to the sync properties are ignored from then on.
    void setQuitting(bool quitting) { m_quitting.store(quitting); }
    bool isQuitting() const { return m_quitting.load(); }
    const std::vector<zul::refptr<TrackDeckSyncControl>>& trackDeckSyncControls() const
    {
        return m_trackDeckSyncControls;
    }

    zul::SyncUpdater* syncUpdater() const { return m_syncUpdater.get(); }

private:
    std::vector<zul::refptr<DeckControl>> m_decks;
    std::vector<zul::refptr<DeckAudibleTimeCalculator>> m_calculators;
    std::vector<zul::refptr<Property>> m_deckActions;
    std::vector<zul::refptr<TrackDeckSyncControl>> m_trackDeckSyncControls;
    zul::refptr<zul::SyncUpdater> m_syncUpdater;
    bool m_networkSync = false;
    int m_idleCount = 0;
    std::atomic<double> m_sampleRate{44100.0};
    std::atomic<bool> m_quitting{false};
};
