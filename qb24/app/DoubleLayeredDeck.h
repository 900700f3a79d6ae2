// DoubleLayeredDeck: a screen deck showing two didiro decks as layers "A" and "B". Layer B is
// offered only while "/Client/Preferences/LayerB" is on; turning it off unloads layer B's deck.
// Idle thread; observers run on the thread that changed the property.
#pragma once

#include "app/AbstractDeck.h"

class DoubleLayeredDeck : public AbstractDeck
{
public:
    DoubleLayeredDeck(StateNode* parent, const std::string& name, StateMap* stateMap, int deckA,
                      int deckB);
    ~DoubleLayeredDeck() override;

    // Observes "/Client/Preferences/LayerB" (its current value applies at once).
    void observeLayerB();

    void stateChanged(Property* property) override;

private:
    int m_deckA;
    QString m_layerA = QStringLiteral("A");
    int m_deckB;
    QString m_layerBName = QStringLiteral("B");
    zul::refptr<Property> m_layerB;
};
