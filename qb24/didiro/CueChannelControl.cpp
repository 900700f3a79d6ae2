#include "didiro/CueChannelControl.h"

#include "didiro/CueChannel.h"

CueChannelControl::CueChannelControl(StateNode* parent, StateMap* stateMap, CueChannel* chain)
    : RefcountedStateNode(parent, "Cue", stateMap), m_chain(chain)
{}

CueChannelControl::~CueChannelControl() = default;

void CueChannelControl::attachSyncGroup(zul::SyncGroup*) {}
