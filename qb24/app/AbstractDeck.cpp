#include "app/AbstractDeck.h"

#include "statemap/tree/State.h"

AbstractDeck::AbstractDeck(StateNode* parent, const std::string& name, StateMap* stateMap)
    : StateNode(parent, name, stateMap, 0)
{}

AbstractDeck::~AbstractDeck() = default;

void AbstractDeck::createProperties(const QStringList& decks, const QStringList& layers,
                                    const QString& activeDeck, const QString& passiveDeck,
                                    bool observeLayer)
{
    m_decks = createProperty("Decks", State::makeStringList(decks), 0);
    m_layer = createProperty("Layer", State::makeStringList(layers), observeLayer ? Observe : 0);
    m_activeDeck = createProperty("ActiveDeck", State::makeString(activeDeck), 0);
    m_passiveDeck = createProperty("PassiveDeck", State::makeString(passiveDeck), 0);
}
