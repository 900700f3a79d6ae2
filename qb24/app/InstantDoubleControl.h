// InstantDoubleControl: doubles a deck of another unit onto this deck (node "InstantDouble" under
// the deck's node). The deck-sharing subsystem fills it in; this seam holds its inputs and the
// decks' beat-information interfaces. Idle thread.
#pragma once

#include "app/BeatInfoInterface.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class BeatInfoSenderControl;
class BrellixTimer;
class StateMap;
class zulDeviceManager;
namespace zulNetworkExchange {
class Network;
}

class InstantDoubleControl : public RefcountedStateNode
{
public:
    InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                         BrellixTimer* timer, zulNetworkExchange::Network* network,
                         zulDeviceManager* deviceManager,
                         BeatInfoSenderControl* beatInfoSenderControl);
    ~InstantDoubleControl() override;

    int deckIndex() const { return m_deckIndex; }
    void
    setBeatInfoInterfaces(const std::vector<zul::refptr<networkService::BeatInfoInterface>>& decks)
    {
        m_decks = decks;
    }
    size_t beatInfoInterfaceCount() const { return m_decks.size(); }
    zulNetworkExchange::Network* network() const { return m_network; }

private:
    int m_deckIndex;
    zulNetworkExchange::Network* m_network;
    std::vector<zul::refptr<networkService::BeatInfoInterface>> m_decks;
};
