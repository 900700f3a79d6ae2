// SingleLayeredDeck: a screen deck showing one didiro deck (layer "A" only). Idle thread.
#pragma once

#include "app/AbstractDeck.h"

class SingleLayeredDeck : public AbstractDeck
{
public:
    SingleLayeredDeck(StateNode* parent, const std::string& name, StateMap* stateMap, int deck);
    ~SingleLayeredDeck() override;
};
