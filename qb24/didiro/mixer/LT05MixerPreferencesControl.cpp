#include "didiro/mixer/LT05MixerPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "statemap/tree/StateMap.h"

LT05MixerPreferencesControl::LT05MixerPreferencesControl(zul::INode* parent, StateMap* map)
    : MixerPreferencesControl(parent, map)
{
    using P = PreferenceStates;
    add("Mic1Attenuation", P::normalized(0.8f, -15.0f, 0.0f, 1.0f, "%.0f dB"), Persistent);
    add("Mic2Attenuation", P::normalized(0.8f, -15.0f, 0.0f, 1.0f, "%.0f dB"), Persistent);
    add("SendMicAux", P::twoState(false, "Off", "On"), Persistent);
}

LT05MixerPreferencesControl::~LT05MixerPreferencesControl() = default;

void LT05MixerPreferencesControl::resetToDefaults()
{
    MixerPreferencesControl::resetToDefaults();
    resetProperty("Mic1Attenuation");
    resetProperty("Mic2Attenuation");
    if (zul::refptr<StateMap> map = stateMap()) {
        zul::refptr<Property> zone(map->getProperty("/Didiro/Mixer/Zone/SendMainMixToZoneOut"));
        PreferenceStates::setToDefault(zone.get());
    }
}
