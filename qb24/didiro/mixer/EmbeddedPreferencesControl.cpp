#include "didiro/mixer/EmbeddedPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/StateMap.h"

EmbeddedPreferencesControl::EmbeddedPreferencesControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "", map)
{
    using P = PreferenceStates;
    m_screenBrightness = createProperty("ScreenBrightness",
                                        P::list(3, 3,
                                                {QStringLiteral("Low"), QStringLiteral("Mid"),
                                                 QStringLiteral("High"), QStringLiteral("Max")}),
                                        Persistent);
    m_layerB = createProperty("LayerB", P::twoState(true, "Off", "On"), Persistent);

    const std::string colors = "/Client/Preferences/Profile/Application/PlayerColor";
    if (map && P::configurationFlag(map, "Player")) {
        for (int n = 1; n <= 4; ++n) {
            for (const char* side : {"A", "B"}) {
                zul::refptr<Property> color(map->getProperty(colors + std::to_string(n) + side));
                color->addObserver(this);
                m_playerColors.push_back(color);
            }
        }
        for (int deck = 1; deck <= 2; ++deck)
            m_deckColors.emplace_back(
                map->getProperty("/Didiro/Deck" + std::to_string(deck) + "/Color"));
        const std::string base = getPath();
        if (RedirectProperty* a = map->getRedirectProperty(base + "/PlayerJogColorA"))
            a->redirect("/Didiro/Deck1/Color");
        if (RedirectProperty* b = map->getRedirectProperty(base + "/PlayerJogColorB"))
            b->redirect("/Didiro/Deck2/Color");
    } else if (map && P::configurationFlag(map, "Console")) {
        for (int n = 1; n <= 4; ++n) {
            zul::refptr<Property> color(map->getProperty(colors + std::to_string(n)));
            color->addObserver(this);
            m_playerColors.push_back(color);
            m_deckColors.emplace_back(
                map->getProperty("/Didiro/Deck" + std::to_string(n) + "/Color"));
        }
        createProperty("LayerViewMode",
                       P::list(0, 0,
                               {QStringLiteral("Dynamic"), QStringLiteral("2 Decks"),
                                QStringLiteral("4 Decks")}),
                       0);
    }
    createProperty("Player",
                   P::list(0, 0,
                           {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4")}),
                   Persistent | Observe);
    createProperty("CoreDumpEnabled", P::twoState(true, "Off", "On"), Persistent | Observe);
    createProperty("RecordAndPlayEnabled", P::twoState(false, "Off", "On"), Persistent);
    createProperty("ShowPlatterUserAction", P::twoState(false, "Off", "On"), Persistent);
}

EmbeddedPreferencesControl::~EmbeddedPreferencesControl()
{
    for (const zul::refptr<Property>& color : m_playerColors)
        color->removeObserver(this);
}
