// SyncControl: the didiro's tempo and phase sync between the decks and with other units (node
// "Sync" under "/Didiro"). The tempo-sync subsystem fills it in; this seam creates the per-deck
// sync actions and holds the network sync part. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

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
    SyncControl(StateNode* parent, StateMap* stateMap,
                const std::vector<zul::refptr<DeckControl>>& decks,
                const std::vector<zul::refptr<DeckAudibleTimeCalculator>>& calculators);
    ~SyncControl() override;

    // Creates "SetDeckToSyncMaster", "UnSync" and "SyncAll" under each "/Didiro/Deck%1/".
    void createDeckSyncActions(zul::SyncUpdater* syncUpdater, BrellixTimer* timer,
                               MixerControl* mixerControl);
    // With a network, keeps a network sync part; without one, drops it.
    void createNetworkSync(zulNetworkExchange::Network* network,
                           networkService::NetworkTimeController* timeController);
    bool hasNetworkSync() const { return m_networkSync; }

private:
    std::vector<zul::refptr<DeckControl>> m_decks;
    std::vector<zul::refptr<Property>> m_deckActions;
    bool m_networkSync = false;
};
