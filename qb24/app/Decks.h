// Decks: the node "/GUI/Decks" gathering the screen decks. Keeps "Decks" (the didiro decks shown),
// "ActiveDecks" and "PassiveDecks" collected from its deck nodes, and keeps "/Didiro/DeckCount"
// equal to the number of didiro decks shown. Idle thread; observers run on the thread that
// changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <vector>

class AbstractDeck;
class StateMap;

class Decks : public StateNode
{
public:
    Decks(StateNode* parent, StateMap* stateMap);
    ~Decks() override;

    // Observes the deck node's "Decks", "ActiveDeck" and "PassiveDeck" and keeps the node.
    void addDeck(AbstractDeck* deck);
    // Collects the three lists from the deck nodes and updates the deck count.
    void updateAll();
    // "/Didiro/DeckCount" := number of entries of "Decks" (when it has an integer translator).
    void updateDeckCount();

    Property* decksProperty() const { return m_decks.get(); }
    Property* activeDecksProperty() const { return m_activeDecks.get(); }
    Property* passiveDecksProperty() const { return m_passiveDecks.get(); }
    const std::vector<zul::refptr<AbstractDeck>>& deckNodes() const { return m_deckNodes; }

    void stateChanged(Property* property) override;

    // Sets the target's entries to the texts of the properties (a string gives its text, a string
    // list all its entries) when they differ.
    static void collectStrings(const std::vector<zul::refptr<Property>>& properties,
                               Property* target);

private:
    zul::refptr<Property> m_decks;
    zul::refptr<Property> m_activeDecks;
    zul::refptr<Property> m_passiveDecks;
    std::vector<zul::refptr<Property>> m_deckLists;
    std::vector<zul::refptr<Property>> m_activeDeckList;
    std::vector<zul::refptr<Property>> m_passiveDeckList;
    std::vector<zul::refptr<AbstractDeck>> m_deckNodes;
};
