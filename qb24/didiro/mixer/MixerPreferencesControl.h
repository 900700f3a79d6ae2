// MixerPreferencesControl: the mixer's preferences (fader curve, talk-over, EQ type and crossovers,
// filter, headphone, limiter and recording gain). A node with an empty name, so its properties sit
// directly under "/Client/Preferences/". Built on the idle thread; resetToDefaults runs on the
// thread that triggers "ResetAll".
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class StateMap;

class MixerPreferencesControl : public RefcountedStateNode
{
public:
    MixerPreferencesControl(zul::INode* parent, StateMap* map);
    ~MixerPreferencesControl() override;

    // Sets every property of the node to its default.
    virtual void resetToDefaults();

protected:
    zul::refptr<Property> add(const char* name, const State& initial, int flags);

private:
    std::vector<zul::refptr<Property>> m_properties;
};
