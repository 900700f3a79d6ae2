#include "didiro/events/DeferredJumpAspect.h"

#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"
#include "didiro/events/SlipModeEvents.h"

#include <cmath>

DeferredJumpAspect::DeferredJumpAspect(PositionModifierStack* stack) : m_aspectStack(stack)
{
    EventManager& e = m_aspectStack->eventManager();
    e.addHandler(this, &DeferredJumpAspect::onPlay);
    e.addHandler(this, &DeferredJumpAspect::onStop);
    e.addHandler(this, &DeferredJumpAspect::onStopImmediately);
    e.addHandler(this, &DeferredJumpAspect::onScratchStart);
    e.addHandler(this, &DeferredJumpAspect::onScratchStop);
    e.addHandler(this, &DeferredJumpAspect::onSlipModePause);
    e.addHandler(this, &DeferredJumpAspect::onDirectionChange);
}

DeferredJumpAspect::~DeferredJumpAspect()
{
    EventManager& e = m_aspectStack->eventManager();
    e.removeHandler(this, &DeferredJumpAspect::onPlay);
    e.removeHandler(this, &DeferredJumpAspect::onStop);
    e.removeHandler(this, &DeferredJumpAspect::onStopImmediately);
    e.removeHandler(this, &DeferredJumpAspect::onScratchStart);
    e.removeHandler(this, &DeferredJumpAspect::onScratchStop);
    e.removeHandler(this, &DeferredJumpAspect::onSlipModePause);
    e.removeHandler(this, &DeferredJumpAspect::onDirectionChange);
}

double DeferredJumpAspect::divisorForQuantizeValue(double value)
{
    const double eighths = std::isfinite(value) ? std::trunc(value / 8.0) : 0.0;
    return eighths > 2.0 ? eighths : 2.0;
}

void DeferredJumpAspect::schedule(double destination, double trigger)
{
    m_destination = destination;
    m_trigger = trigger;
    m_pending = true;
}

void DeferredJumpAspect::dropDeferredJump()
{
    if (m_pending)
        cancelDeferredJump();
    m_pending = false;
}

void DeferredJumpAspect::onPlay(PlaybackEvents::Play&)
{
    m_deckPlaying = true;
}

void DeferredJumpAspect::onStop(PlaybackEvents::Stop&)
{
    m_deckPlaying = false;
    dropDeferredJump();
}

void DeferredJumpAspect::onStopImmediately(PlaybackEvents::StopImmediately&)
{
    m_deckPlaying = false;
    dropDeferredJump();
}

void DeferredJumpAspect::onScratchStart(ScratchEvents::Start&)
{
    dropDeferredJump();
    m_deckScratching = true;
}

void DeferredJumpAspect::onScratchStop(ScratchEvents::Stop&)
{
    m_deckScratching = false;
}

void DeferredJumpAspect::onSlipModePause(SlipModeEvents::SlipModePause& event)
{
    m_slipPaused = event.value;
    dropDeferredJump();
}

void DeferredJumpAspect::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    if (event.direction == m_direction || event.momentary)
        return;
    m_direction = event.direction;
    dropDeferredJump();
}
