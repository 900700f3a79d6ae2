#include "didiro/deckparts/DeckTypeChecker.h"

#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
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
    if (!m_dspType)
        return 0;
    if (zul::refptr<StringListTranslator> list = m_dspType->translatorAs<StringListTranslator>())
        return list->index() < 0 ? 0 : list->index();
    if (zul::refptr<TwoStateTranslator> two = m_dspType->translatorAs<TwoStateTranslator>())
        return two->state() ? 1 : 0;
    return 0;
}
