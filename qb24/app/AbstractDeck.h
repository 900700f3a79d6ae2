// AbstractDeck: a screen deck under "/GUI/Decks" that shows one or two didiro decks: "Decks" (the
// didiro deck numbers), "ActiveDeck", "PassiveDeck" and "Layer". Idle thread; observers run on
// the thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <QStringList>

class StateMap;

class AbstractDeck : public StateNode
{
public:
    AbstractDeck(StateNode* parent, const std::string& name, StateMap* stateMap);
    ~AbstractDeck() override;

    // Creates the four properties (none registered; "Layer" observed when `observeLayer`).
    void createProperties(const QStringList& decks, const QStringList& layers,
                          const QString& activeDeck, const QString& passiveDeck, bool observeLayer);

    Property* decksProperty() const { return m_decks.get(); }
    Property* activeDeckProperty() const { return m_activeDeck.get(); }
    Property* passiveDeckProperty() const { return m_passiveDeck.get(); }
    Property* layerProperty() const { return m_layer.get(); }

protected:
    zul::refptr<Property> m_decks;
    zul::refptr<Property> m_activeDeck;
    zul::refptr<Property> m_passiveDeck;
    zul::refptr<Property> m_layer;
};
