#include "app/InstantDoubleControl.h"

InstantDoubleControl::InstantDoubleControl(StateNode* deckNode, StateMap* stateMap, int deckIndex,
                                           BrellixTimer*, zulNetworkExchange::Network* network,
                                           zulDeviceManager*, BeatInfoSenderControl*)
    : RefcountedStateNode(deckNode, "InstantDouble", stateMap), m_deckIndex(deckIndex),
      m_network(network)
{}

InstantDoubleControl::~InstantDoubleControl() = default;
