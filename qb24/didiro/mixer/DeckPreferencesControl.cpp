#include "didiro/mixer/DeckPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"

DeckPreferencesControl::DeckPreferencesControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "DeckPreferences", map)
{
    createProperty("SkipProtection", PreferenceStates::twoState(false, "No", "Yes"),
                   Persistent | Observe);
    createProperty("RelativeModeBehaviour",
                   PreferenceStates::twoState(false, "Normal", "Absolute Rotation Angle"),
                   Persistent | Observe);
}

DeckPreferencesControl::~DeckPreferencesControl() = default;
