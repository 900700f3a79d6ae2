// ZoneChannelControl: the node "/Didiro/Mixer/Zone" of the zone output. Its "Active" switch
// enables and disables the zone player's stage at index 0 of the zone chain (off from the start);
// "SendMainMixToZoneOut" is published for other parts. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class ZoneChannel;

class ZoneChannelControl : public RefcountedStateNode
{
public:
    ZoneChannelControl(StateNode* parent, StateMap* stateMap, ZoneChannel* chain);
    ~ZoneChannelControl() override;

    void stateChanged(Property* property) override;

private:
    zul::refptr<ZoneChannel> m_chain;
    zul::refptr<Property> m_active;
    zul::refptr<Property> m_sendMainMix;
};
