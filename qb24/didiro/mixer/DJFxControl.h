// DJFxControl: the node "DJFx" of a mixer channel's DJ effect. This first form creates the node
// and its ChannelDJFx stage, which the channel puts at index 9 of its chain; the effect's
// properties (type, amount, rate, mix, on and assignment) and the events that carry them to the
// stage come later with the DJ effect units. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class ChannelDJFx;

class DJFxControl : public RefcountedStateNode
{
public:
    DJFxControl(StateNode* parent, StateMap* stateMap, int channelIndex);
    ~DJFxControl() override;

    ChannelDJFx* stage() const { return m_stage.get(); }
    int channelIndex() const { return m_channelIndex; }

private:
    zul::refptr<ChannelDJFx> m_stage;
    int m_channelIndex;
};
