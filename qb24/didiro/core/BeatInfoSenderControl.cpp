#include "didiro/core/BeatInfoSenderControl.h"

BeatInfoSenderControl::BeatInfoSenderControl(StateNode* parent, StateMap* stateMap,
                                             networkService::BeatInfoSender* sender)
    : RefcountedStateNode(parent, "BeatInfoSender", stateMap), m_sender(sender)
{}

BeatInfoSenderControl::~BeatInfoSenderControl() = default;
