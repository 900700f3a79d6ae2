#include "didiro/deck/DeckTypeChecker.h"

#include "didiro/deck/DeckProperties.h"
#include "statemap/tree/StateMap.h"

#include <string>

DeckTypeChecker::DeckTypeChecker(StateMap* stateMap, int deckIndex)
{
    if (stateMap)
        m_dspType = stateMap->getProperty("/Didiro/Mixer/Channel" + std::to_string(deckIndex + 1) +
                                          "/DSPType");
}

DeckTypeChecker::~DeckTypeChecker() = default;

int DeckTypeChecker::deckType() const
{
    const int type = deckprops::index(m_dspType);
    return type < 0 ? 0 : type;
}
