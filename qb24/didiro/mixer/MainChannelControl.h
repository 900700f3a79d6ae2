// MainChannelControl: the node "/Didiro/Mixer/Main" of the main mix. Puts the master volume
// (index 4), the master limiter (5), the mix recorder (6) and the meter (7) into the main chain
// for the features the configuration names, with their controls as its children, and keeps the
// host object for the main section's other controls. (The two riser effects at indices 2 and 3
// come with the instrument host.) Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class LimiterControl;
class MainChannel;
class MeterControl;
class RecorderControl;
class VolumeControl;

class MainChannelControl : public RefcountedStateNode
{
public:
    static constexpr unsigned VolumeIndex = 4;
    static constexpr unsigned LimiterIndex = 5;
    static constexpr unsigned RecorderIndex = 6;
    static constexpr unsigned MeterIndex = 7;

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
    RecorderControl* recorderControl() const { return m_recorder.get(); }

private:
    zul::refptr<MainChannel> m_chain;
    StateNode* m_host;
    zul::refptr<VolumeControl> m_volume;
    zul::refptr<LimiterControl> m_limiter;
    zul::refptr<RecorderControl> m_recorder;
    zul::refptr<MeterControl> m_meter;
};
