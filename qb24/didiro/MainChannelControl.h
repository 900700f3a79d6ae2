// MainChannelControl: the node "/Didiro/Mixer/Main" of the main mix. Puts the master volume
// (index 4), the master limiter (5) and the meter (7) into the main chain for the features the
// configuration names, with their controls as its children, and keeps the host object for the
// main section's other controls. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class LimiterControl;
class MainChannel;
class MeterControl;
class VolumeControl;

class MainChannelControl : public RefcountedStateNode
{
public:
    MainChannelControl(StateNode* parent, StateMap* stateMap, MainChannel* chain, StateNode* host);
    ~MainChannelControl() override;

    // The constant "/Constants/LimiterActive": true unless it holds a text other than "true"
    // (any letter case).
    static bool limiterActive(StateMap* stateMap);

    MainChannel* chain() const { return m_chain.get(); }
    StateNode* host() const { return m_host; }
    VolumeControl* volumeControl() const { return m_volume.get(); }
    LimiterControl* limiterControl() const { return m_limiter.get(); }
    MeterControl* meterControl() const { return m_meter.get(); }

private:
    zul::refptr<MainChannel> m_chain;
    StateNode* m_host;
    zul::refptr<VolumeControl> m_volume;
    zul::refptr<LimiterControl> m_limiter;
    zul::refptr<MeterControl> m_meter;
};
