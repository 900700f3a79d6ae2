// EmbeddedPreferencesControl: the preferences of a player or console unit (screen brightness,
// layer B, player number, core dumps ...) and its wiring to the player colours of the application
// profile and the decks' colours. A node with an empty name, so its properties sit directly under
// "/Client/Preferences/". Built on the idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <vector>

class StateMap;

class EmbeddedPreferencesControl : public RefcountedStateNode
{
public:
    EmbeddedPreferencesControl(zul::INode* parent, StateMap* map);
    ~EmbeddedPreferencesControl() override;

    Property* layerB() const { return m_layerB.get(); }
    Property* screenBrightness() const { return m_screenBrightness.get(); }

private:
    zul::refptr<Property> m_screenBrightness;
    zul::refptr<Property> m_layerB;
    std::vector<zul::refptr<Property>> m_playerColors;
    std::vector<zul::refptr<Property>> m_deckColors;
};
