// MeterControl: the node "Meter" over a channel meter stage. Publishes the stage's levels
// ("VolumeMeter", "VolumeMeterCombined", on a scale linear in dB from -40 dB to 0 dB) and the clip
// indication ("VolumeClipped"), brought up to date by the didiro's idle tick (refresh, then
// checkClip). Follows "/Didiro/Master/MeterMode": while that switch is on the meter counts as
// switched off and the idle tick skips it. Idle thread.
#pragma once

#include "didiro/mixer/ChannelMeter.h"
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

    // A linear level on the meter scale: 0 at or below 0.01 (-40 dB), 1 at 0 dB and above.
    static float normalise(float level);
    // Copies the stage's present levels into "VolumeMeter" and "VolumeMeterCombined".
    void refresh();
    // Sets "VolumeClipped" when the shown level reached the clip threshold (only on a change).
    void checkClip();
    float leftDisplay() const { return m_leftDisplay; }
    float rightDisplay() const { return m_rightDisplay; }
    bool isClipped() const { return m_clipped; }

    void stateChanged(Property* property) override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<ChannelMeter> m_meter;
    zul::refptr<Property> m_clippedProperty;
    zul::refptr<Property> m_combined;
    zul::refptr<Property> m_levels;
    zul::refptr<Property> m_meterMode;
    bool m_inactive = false;
    bool m_clipped = false;
    float m_leftDisplay = 0.0f;
    float m_rightDisplay = 0.0f;
    float m_clipThreshold = kClipThreshold;
};
