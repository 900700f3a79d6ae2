#include "didiro/core/SyncControl.h"

#include "didiro/core/SyncUpdater.h"
#include "didiro/mixer/MixerChannelControl.h"
#include "didiro/deckcontrol/DeckAudibleTimeCalculator.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "statemap/tree/State.h"

SyncControl::SyncControl(StateNode* parent, StateMap* stateMap,
                         const std::vector<zul::refptr<DeckControl>>& decks,
                         const std::vector<zul::refptr<DeckAudibleTimeCalculator>>& calculators)
    : RefcountedStateNode(parent, "Sync", stateMap), m_decks(decks), m_calculators(calculators)
{}

SyncControl::~SyncControl() = default;

void SyncControl::createDeckSyncActions(zul::SyncUpdater* syncUpdater, BrellixTimer*, MixerControl*)
{
    m_syncUpdater = zul::refptr<zul::SyncUpdater>(syncUpdater);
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

void SyncControl::idle()
{
    ++m_idleCount;
}
