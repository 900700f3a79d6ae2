#include "app/BrellixTimer.h"

#include "statemap/tree/StateMap.h"

BrellixTimer::BrellixTimer(StateMap* stateMap, int numberOfDecks)
    : m_stateMap(stateMap), m_numberOfDecks(numberOfDecks)
{
}

BrellixTimer::~BrellixTimer() = default;
