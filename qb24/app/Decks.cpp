#include "app/Decks.h"

#include "app/AbstractDeck.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>

Decks::Decks(StateNode* parent, StateMap* stateMap)
    : StateNode(parent, "Decks", stateMap, StateNode::AddToParent)
{
    m_decks = createProperty("Decks", State::makeStringList(QStringList()), 0);
    m_activeDecks = createProperty("ActiveDecks", State::makeStringList(QStringList()), 0);
    m_passiveDecks = createProperty("PassiveDecks", State::makeStringList(QStringList()), 0);
}

Decks::~Decks()
{
    for (auto* list : {&m_deckLists, &m_activeDeckList, &m_passiveDeckList}) {
        for (const zul::refptr<Property>& p : *list)
            p->removeObserver(this);
    }
}

void Decks::addDeck(AbstractDeck* deck)
{
    zul::refptr<StateMap> map = stateMap();
    if (!deck || !map)
        return;
    const std::string prefix = deck->getPath() + "/";
    auto observe = [&](const char* name, std::vector<zul::refptr<Property>>& list) {
        zul::refptr<Property> p(map->getProperty(prefix + name));
        p->addObserver(this);
        list.push_back(p);
    };
    observe("Decks", m_deckLists);
    observe("ActiveDeck", m_activeDeckList);
    observe("PassiveDeck", m_passiveDeckList);
    m_deckNodes.push_back(zul::refptr<AbstractDeck>(deck));
}

void Decks::updateAll()
{
    collectStrings(m_deckLists, m_decks.get());
    updateDeckCount();
    collectStrings(m_activeDeckList, m_activeDecks.get());
    collectStrings(m_passiveDeckList, m_passiveDecks.get());
}

void Decks::updateDeckCount()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map || !m_decks)
        return;
    zul::refptr<Property> count(map->getProperty("/Didiro/DeckCount"));
    auto integer = count->translatorAs<IntegerTranslator>();
    auto list = m_decks->translatorAs<StringListTranslator>();
    if (integer && list)
        integer->setUnnormalized(list->numEntries());
}

void Decks::collectStrings(const std::vector<zul::refptr<Property>>& properties, Property* target)
{
    if (!target)
        return;
    auto targetList = target->translatorAs<StringListTranslator>();
    if (!targetList)
        return;
    QStringList texts;
    for (const zul::refptr<Property>& p : properties) {
        if (auto list = p->translatorAs<StringListTranslator>())
            texts += list->entries();
        else if (auto text = p->translatorAs<StringTranslator>())
            texts.append(text->string());
    }
    if (targetList->entries() != texts)
        targetList->setEntries(texts);
}

void Decks::stateChanged(Property* property)
{
    auto in = [property](const std::vector<zul::refptr<Property>>& list) {
        return std::any_of(list.begin(), list.end(), [property](const zul::refptr<Property>& p) {
            return p.get() == property;
        });
    };
    if (in(m_deckLists)) {
        collectStrings(m_deckLists, m_decks.get());
        updateDeckCount();
    } else if (in(m_activeDeckList)) {
        collectStrings(m_activeDeckList, m_activeDecks.get());
    } else if (in(m_passiveDeckList)) {
        collectStrings(m_passiveDeckList, m_passiveDecks.get());
    }
}
