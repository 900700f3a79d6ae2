#include "didiro/events/PlayDirectionObserver.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/ScratchEvents.h"

PlayDirectionObserver::PlayDirectionObserver(EventManager& events) : m_events(&events)
{
    m_events->addHandler(this, &PlayDirectionObserver::onDirectionChange);
    m_events->addHandler(this, &PlayDirectionObserver::onScratchStart);
    m_events->addHandler(this, &PlayDirectionObserver::onScratchStop);
    m_events->addHandler(this, &PlayDirectionObserver::onScratchDirectionChange);
}

PlayDirectionObserver::~PlayDirectionObserver()
{
    m_events->removeHandler(this, &PlayDirectionObserver::onDirectionChange);
    m_events->removeHandler(this, &PlayDirectionObserver::onScratchStart);
    m_events->removeHandler(this, &PlayDirectionObserver::onScratchStop);
    m_events->removeHandler(this, &PlayDirectionObserver::onScratchDirectionChange);
}

void PlayDirectionObserver::clear()
{
    m_playDirection = 0;
    m_scratchDirection = 0;
    m_scratching = false;
}

void PlayDirectionObserver::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    m_playDirection = event.direction;
}

void PlayDirectionObserver::onScratchStart(ScratchEvents::Start&)
{
    m_scratching = true;
}

void PlayDirectionObserver::onScratchStop(ScratchEvents::Stop&)
{
    m_scratching = false;
}

void PlayDirectionObserver::onScratchDirectionChange(ScratchEvents::DirectionChange& event)
{
    m_scratchDirection = event.direction;
}
