// BeatInfoSenderControl: the state-map face of the beat info sender (node "BeatInfoSender" under
// "/Didiro"). The rest of the class (its properties for the listening units) comes with the beat
// info exchange. Idle thread.
#pragma once

#include "statemap/tree/RefcountedStateNode.h"

class StateMap;
namespace networkService {
class BeatInfoSender;
}

class BeatInfoSenderControl : public RefcountedStateNode
{
public:
    BeatInfoSenderControl(StateNode* parent, StateMap* stateMap,
                          networkService::BeatInfoSender* sender);
    ~BeatInfoSenderControl() override;

    networkService::BeatInfoSender* sender() const { return m_sender; }

private:
    networkService::BeatInfoSender* m_sender;
};
