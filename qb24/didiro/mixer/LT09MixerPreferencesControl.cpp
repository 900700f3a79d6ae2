#include "didiro/mixer/LT09MixerPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"

LT09MixerPreferencesControl::LT09MixerPreferencesControl(zul::INode* parent, StateMap* map)
    : MixerPreferencesControl(parent, map)
{
    using P = PreferenceStates;
    add("MicAttenuation", P::normalized(0.8f, -15.0f, 0.0f, 1.0f, "%.0f dB"), Persistent);
    add("SendMicAux", P::twoState(false, "Off", "On"), Persistent);
}

LT09MixerPreferencesControl::~LT09MixerPreferencesControl() = default;

void LT09MixerPreferencesControl::resetToDefaults()
{
    MixerPreferencesControl::resetToDefaults();
    resetProperty("MicAttenuation");
}
