#include "didiro/mixer/DJFxControl.h"

#include "didiro/mixer/ChannelDJFx.h"

DJFxControl::DJFxControl(StateNode* parent, StateMap* stateMap, int channelIndex)
    : RefcountedStateNode(parent, "DJFx", stateMap), m_stage(new ChannelDJFx),
      m_channelIndex(channelIndex)
{}

DJFxControl::~DJFxControl()
{
    m_stage.reset();
}
