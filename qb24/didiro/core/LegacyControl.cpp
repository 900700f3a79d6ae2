#include "didiro/core/LegacyControl.h"

#include "didiro/Configuration.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/StateMap.h"

LegacyControl::LegacyControl(StateNode* parent, StateMap* stateMap)
    : RefcountedStateNode(parent, "", stateMap)
{}

LegacyControl::~LegacyControl() = default;

void LegacyControl::redirectOlderPaths()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    const unsigned decks = Configuration::numberOfDecks(map.get());
    for (unsigned n = 1; n <= decks; ++n) {
        const std::string deck = "/Didiro/Deck" + std::to_string(n);
        if (RedirectProperty* old = map->getRedirectProperty(deck + "/Track/CurrentBPM"))
            old->redirect(deck + "/CurrentBPM");
    }
}
