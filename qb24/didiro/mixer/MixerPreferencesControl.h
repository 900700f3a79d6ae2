// MixerPreferencesControl: the mixer's preferences (fader curve, talk-over, EQ type and crossovers,
// filter, headphone, limiter and recording gain). A node with an empty name, so its properties sit
// directly under "/Client/Preferences/". Built on the idle thread; resetToDefaults runs on the
// thread that triggers "ResetAll".
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <string>
#include <utility>
#include <vector>

class StateMap;

class MixerPreferencesControl : public RefcountedStateNode
{
public:
    MixerPreferencesControl(zul::INode* parent, StateMap* map);
    ~MixerPreferencesControl() override;

    // Sets the talk-over, EQ, filter, noise-sweep, headphone and cue-solo preferences (and the
    // models' microphone options) back to their defaults; "FaderCurve", "MasterLimiter" and
    // "RecordingGain" keep their values.
    virtual void resetToDefaults();

protected:
    zul::refptr<Property> add(const char* name, const State& initial, int flags);
    // Resets the named property of the node, when it has one.
    void resetProperty(const char* name);

private:
    std::vector<std::pair<std::string, zul::refptr<Property>>> m_properties;
};
