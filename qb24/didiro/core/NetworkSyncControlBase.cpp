#include "didiro/core/NetworkSyncControlBase.h"

NetworkSyncControlBase::NetworkSyncControlBase(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "Network", stateMap)
{}

NetworkSyncControlBase::~NetworkSyncControlBase() = default;

NetworkSyncControlDummy::NetworkSyncControlDummy(StateNode* parent, StateMap* stateMap)
    : NetworkSyncControlBase(parent, stateMap)
{}

NetworkSyncControlDummy::~NetworkSyncControlDummy() = default;
