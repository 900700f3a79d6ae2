// MeterControl: the node "Meter" over a channel meter stage. Publishes the clip indication and
// the meter values, and follows "/Didiro/Master/MeterMode": while that switch is on the meter
// counts as switched off and the idle refresh skips it. Idle thread.
#pragma once

#include "didiro/ChannelMeter.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class MeterControl : public RefcountedStateNode
{
public:
    // Normalised meter level from which a block counts as clipped.
    static constexpr float kClipThreshold = 0.944060862f;

    MeterControl(StateNode* parent, StateMap* stateMap, ChannelMeter* meter);
    ~MeterControl() override;

    ChannelMeter* meter() const { return m_meter.get(); }
    bool isInactive() const { return m_inactive; }
    void stateChanged(Property* property) override;

private:
    zul::refptr<ChannelMeter> m_meter;
    zul::refptr<Property> m_clipped;
    zul::refptr<Property> m_combined;
    zul::refptr<Property> m_levels;
    zul::refptr<Property> m_meterMode;
    bool m_inactive = false;
};
