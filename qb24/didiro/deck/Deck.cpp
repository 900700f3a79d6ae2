#include "didiro/deck/Deck.h"

#include "didiro/SyncInfo.h"
#include "didiro/deck/DeckLoadListener.h"
#include "didiro/transport/AutoPlayControlInterface.h"

Deck::Deck(const std::string& name, zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, name, map), m_filter(zul::make_ref<SimpleFilter>(true))
{}

Deck::~Deck()
{
    // Properties hold the filter weakly; detaching it keeps their filter counts right.
    for (const zul::refptr<Property>& property : persistentProperties())
        property->removeFilter(m_filter.get());
}

zul::refptr<Property> Deck::createProperty(const std::string& name, const State& initial, int flags)
{
    zul::refptr<Property> property = RefcountedStateNode::createProperty(name, initial, flags);
    if (property)
        property->addFilter(m_filter.get());
    return property;
}

zul::refptr<Property> Deck::createFilteredProperty(const std::string& name, const State& initial,
                                                   bool forceDefault, bool listed)
{
    int flags = Observe;
    if (forceDefault)
        flags |= Force;
    if (listed)
        flags |= Persistent;
    return createProperty(name, initial, flags);
}

void Deck::setActive(bool active)
{
    m_active.store(active);
    if (!active && m_hold.load()) {
        resetPropertiesToDefault(true);
        m_filter->setAnswer(false);
    } else {
        m_filter->setAnswer(true);
    }
}

zul::refptr<zul::SyncInfo> Deck::syncInfo() const
{
    return zul::refptr<zul::SyncInfo>();
}

void Deck::setOtherDecks(const std::vector<zul::weakptr<Deck>>& decks)
{
    m_otherDecks = decks;
}

void Deck::setAutoPlayControl(const zul::refptr<AutoPlayControlInterface>& control)
{
    m_autoPlay = control;
}

void Deck::setInstantDoubleControl(const zul::refptr<DeckLoadListener>& control)
{
    m_instantDouble = control;
}

void Deck::completeStartup()
{
    m_started.store(true);
    if (!m_active.load())
        notifyAll();
}

zul::refptr<AutoPlayControlInterface> Deck::autoPlayControl() const
{
    return m_autoPlay.lock();
}

zul::refptr<DeckLoadListener> Deck::instantDoubleControl() const
{
    return m_instantDouble.lock();
}
