// VolumeControl: the node "Volume" of a channel, the master or the cue section. Owns a channel
// fader stage (which its owner puts into a chain) and the "Level" property (0..127; below 2 the
// fader closes) that sets the fader's position. Reacts on the thread that sets "Level" (normally
// the idle thread); the fader's gain reaches the audio side through its smoother.
#pragma once

#include "didiro/mixer/Fader.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

class VolumeControl : public RefcountedStateNode
{
public:
    // level is clamped to 0..127; it is the start value on every start (the property is not saved).
    VolumeControl(StateNode* parent, StateMap* stateMap, int level);
    ~VolumeControl() override;

    ChannelFader* fader() const { return m_fader.get(); }
    Property* level() const { return m_level.get(); }
    void stateChanged(Property* property) override;
    // Puts "Level" back to its default, then resets the child nodes.
    void resetToDefault() override;

private:
    // Released in the reverse order of their creation.
    zul::refptr<ChannelFader> m_fader;
    zul::refptr<Property> m_level;
};
