#include "app/SingleLayeredDeck.h"

SingleLayeredDeck::SingleLayeredDeck(StateNode* parent, const std::string& name, StateMap* stateMap,
                                     int deck)
    : AbstractDeck(parent, name, stateMap)
{
    createProperties({QString::number(deck)}, {QStringLiteral("A")}, QString::number(deck),
                     QString(), false);
}

SingleLayeredDeck::~SingleLayeredDeck() = default;
