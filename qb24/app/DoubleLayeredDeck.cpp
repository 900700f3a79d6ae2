#include "app/DoubleLayeredDeck.h"

#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <string>

DoubleLayeredDeck::DoubleLayeredDeck(StateNode* parent, const std::string& name, StateMap* stateMap,
                                     int deckA, int deckB)
    : AbstractDeck(parent, name, stateMap), m_deckA(deckA), m_deckB(deckB)
{
    createProperties({QString::number(deckA), QString::number(deckB)}, {m_layerA, m_layerBName},
                     QString::number(deckA), QString::number(deckB), true);
}

DoubleLayeredDeck::~DoubleLayeredDeck()
{
    if (m_layerB)
        m_layerB->removeObserver(this);
}

void DoubleLayeredDeck::observeLayerB()
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return;
    m_layerB = zul::refptr<Property>(map->getProperty("/Client/Preferences/LayerB"));
    m_layerB->addObserver(this);
}

void DoubleLayeredDeck::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_layer && property == m_layer.get()) {
        auto layer = m_layer->translatorAs<StringListTranslator>();
        auto active = m_activeDeck ? m_activeDeck->translatorAs<StringTranslator>()
                                   : zul::refptr<StringTranslator>();
        auto passive = m_passiveDeck ? m_passiveDeck->translatorAs<StringTranslator>()
                                     : zul::refptr<StringTranslator>();
        if (!layer || !active || !passive)
            return;
        const QString text = layer->string();
        if (text == m_layerA) {
            active->setString(QString::number(m_deckA));
            passive->setString(QString::number(m_deckB));
        } else if (text == m_layerBName) {
            auto layerB = m_layerB ? m_layerB->translatorAs<TwoStateTranslator>()
                                   : zul::refptr<TwoStateTranslator>();
            if (layerB && layerB->state()) {
                active->setString(QString::number(m_deckB));
                passive->setString(QString::number(m_deckA));
            } else if (layer->index() != layer->defaultIndex()) {
                layer->setValueToDefault();
            }
        }
        return;
    }
    if (m_layerB && property == m_layerB.get()) {
        auto layerB = m_layerB->translatorAs<TwoStateTranslator>();
        auto decks = m_decks ? m_decks->translatorAs<StringListTranslator>()
                             : zul::refptr<StringListTranslator>();
        auto layer = m_layer ? m_layer->translatorAs<StringListTranslator>()
                             : zul::refptr<StringListTranslator>();
        if (!decks || !layer)
            return;
        if (layerB && layerB->state()) {
            decks->setEntries({QString::number(m_deckA), QString::number(m_deckB)});
            layer->setEntries({m_layerA, m_layerBName});
        } else {
            zul::refptr<StateMap> map = stateMap();
            if (map) {
                const std::string unload = "/Didiro/Deck" + std::to_string(m_deckB) + "/Unload";
                if (zul::refptr<Property> p = map->findProperty(unload)) {
                    if (auto trigger = p->translatorAs<ActionTriggerTranslator>())
                        trigger->setState(true);
                }
            }
            decks->setEntries({QString::number(m_deckA)});
            layer->setEntries({m_layerA});
        }
    }
}
