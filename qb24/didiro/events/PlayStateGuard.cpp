#include "didiro/events/PlayStateGuard.h"

#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"

PlayStateGuard::PlayStateGuard(PositionModifierStack* stack) : m_stack(stack)
{
    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &PlayStateGuard::onPlay);
    events.addHandler(this, &PlayStateGuard::onStop);
    events.addHandler(this, &PlayStateGuard::onStopImmediately);
}

PlayStateGuard::~PlayStateGuard()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &PlayStateGuard::onPlay);
    events.removeHandler(this, &PlayStateGuard::onStop);
    events.removeHandler(this, &PlayStateGuard::onStopImmediately);
}

void PlayStateGuard::changeTo(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    PlaybackEvents::PlayStateChanged changed(playing);
    m_stack->eventManager().dispatchEvent(changed);
}

void PlayStateGuard::onPlay(PlaybackEvents::Play&)
{
    changeTo(true);
}

void PlayStateGuard::onStop(PlaybackEvents::Stop&)
{
    changeTo(false);
}

void PlayStateGuard::onStopImmediately(PlaybackEvents::StopImmediately&)
{
    changeTo(false);
}
