// ChannelCrossfaderControl: the node "Crossfader" of a mixer channel. Assigns the channel to the
// crossfader's left or right side ("SendLeft", "SendRight"; on neither side the crossfader passes
// the channel unchanged), follows "/Didiro/Mixer/CrossfaderPosition" and "CrossfaderCurve", and
// publishes the channel's level after fader and crossfader ("PostCrossfadeLevel"). Reacts on the
// thread that sets a property (normally the idle thread); gains reach the audio through the
// crossfader's smoother.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class ChannelCrossfader;
class VolumeControl;

class ChannelCrossfaderControl : public RefcountedStateNode
{
public:
    // volume may be null (a channel without a volume fader counts as unity).
    ChannelCrossfaderControl(StateNode* parent, StateMap* stateMap, ChannelCrossfader* crossfader,
                             VolumeControl* volume, int channelIndex);
    ~ChannelCrossfaderControl() override;

    ChannelCrossfader* crossfader() const { return m_crossfader.get(); }

    void stateChanged(Property* property) override;

private:
    void applySides();
    void applyPosition();
    void applyCurve();
    void updatePostCrossfadeLevel();

    // Released in the reverse order of their creation.
    zul::refptr<ChannelCrossfader> m_crossfader;
    zul::refptr<VolumeControl> m_volume;
    zul::refptr<Property> m_postCrossfadeLevel;
    zul::refptr<Property> m_sendLeft;
    zul::refptr<Property> m_sendRight;
    zul::refptr<Property> m_position;
    zul::refptr<Property> m_curve;
    zul::refptr<Property> m_volumeLevel;
};
