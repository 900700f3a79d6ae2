// LT05MixerPreferencesControl: the mixer preferences of the LT05 variant, which adds the two
// microphone attenuations and the microphone-to-aux send to the base set. Same threads as
// MixerPreferencesControl.
#pragma once

#include "didiro/mixer/MixerPreferencesControl.h"

class LT05MixerPreferencesControl : public MixerPreferencesControl
{
public:
    LT05MixerPreferencesControl(zul::INode* parent, StateMap* map);
    ~LT05MixerPreferencesControl() override;

    void resetToDefaults() override;
};
