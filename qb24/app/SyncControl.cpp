#include "app/SyncControl.h"

#include "app/DeckControl.h"
#include "statemap/tree/State.h"

SyncControl::SyncControl(StateNode* parent, StateMap* stateMap,
                         const std::vector<zul::refptr<DeckControl>>& decks,
                         const std::vector<zul::refptr<DeckAudibleTimeCalculator>>&)
    : RefcountedStateNode(parent, "Sync", stateMap), m_decks(decks)
{}

SyncControl::~SyncControl() = default;

void SyncControl::createDeckSyncActions(zul::SyncUpdater*, BrellixTimer*, MixerControl*)
{
    for (const zul::refptr<DeckControl>& deck : m_decks) {
        if (!deck)
            continue;
        for (const char* name : {"SetDeckToSyncMaster", "UnSync", "SyncAll"}) {
            m_deckActions.push_back(deck->createProperty(
                name, State::makeActionTrigger("No Action", "Trigger Action"), Force));
        }
    }
}

void SyncControl::createNetworkSync(zulNetworkExchange::Network* network,
                                    networkService::NetworkTimeController*)
{
    m_networkSync = network != nullptr;
}
