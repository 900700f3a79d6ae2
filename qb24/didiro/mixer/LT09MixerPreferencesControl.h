// LT09MixerPreferencesControl: the mixer preferences of the LT09 variant, which (also used for the
// QB31) adds the microphone attenuation and the microphone-to-aux send to the base set. Same
// threads as MixerPreferencesControl.
#pragma once

#include "didiro/mixer/MixerPreferencesControl.h"

class LT09MixerPreferencesControl : public MixerPreferencesControl
{
public:
    LT09MixerPreferencesControl(zul::INode* parent, StateMap* map);
    ~LT09MixerPreferencesControl() override;

    void resetToDefaults() override;
};
