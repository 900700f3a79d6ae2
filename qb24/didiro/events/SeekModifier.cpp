#include "didiro/events/SeekModifier.h"

#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/SeekEvents.h"

#include <cmath>

SeekModifier::SeekModifier(PositionModifierStack* stack) : PlaybackModifier(stack, SeekKind)
{
    EventManager& e = events();
    e.addHandler(this, &SeekModifier::onForwardStart);
    e.addHandler(this, &SeekModifier::onForwardStop);
    e.addHandler(this, &SeekModifier::onBackwardStart);
    e.addHandler(this, &SeekModifier::onBackwardStop);
    e.addHandler(this, &SeekModifier::onSeekDirectionChange);
    updateStepping();
}

SeekModifier::~SeekModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &SeekModifier::onForwardStart);
    e.removeHandler(this, &SeekModifier::onForwardStop);
    e.removeHandler(this, &SeekModifier::onBackwardStart);
    e.removeHandler(this, &SeekModifier::onBackwardStop);
    e.removeHandler(this, &SeekModifier::onSeekDirectionChange);
}

void SeekModifier::process(const double& position)
{
    if (!m_seekingForward && !m_seekingBackward)
        return;
    const double distance = m_seekingForward ? 1.0 : -1.0;
    if (--m_jumpCountdown < 0) {
        m_stack->relativeJump(distance, *this);
        // One jump per 50 ms.
        const double frames = m_stack->sampleRate() * 0.05;
        m_jumpCountdown = frames > 0.0 && frames < 2147483647.0 ? static_cast<int32_t>(frames) : 0;
    }
    PlaybackModifier::process(position);
}

void SeekModifier::reset()
{
    PlaybackModifier::reset();
    m_seekingForward = false;
    m_seekingBackward = false;
    m_seekDirection = 0;
    m_jumpCountdown = 0;
    updateStepping();
}

void SeekModifier::updateStepping()
{
    // Without a seek held, process does nothing: the stack need not call it.
    setStepped(m_seekingForward || m_seekingBackward);
}

void SeekModifier::updateIncrement()
{
    if (!m_held && !isPlaying() && (m_seekingForward || m_seekingBackward))
        m_increment = m_seekDirection == 1 ? -speedPerFrame() : speedPerFrame();
    else
        m_increment = 0.0;
}

void SeekModifier::sendSeekStart()
{
    SeekEvents::SeekStart started;
    events().dispatchEvent(started);
}

void SeekModifier::sendSeekStop()
{
    SeekEvents::SeekStop stopped;
    events().dispatchEvent(stopped);
}

void SeekModifier::onForwardStart(SeekEvents::ForwardStart&)
{
    m_seekingForward = true;
    m_seekingBackward = false;
    updateStepping();
    updateIncrement();
    sendSeekStart();
}

void SeekModifier::onForwardStop(SeekEvents::ForwardStop&)
{
    m_jumpCountdown = 0;
    m_seekingForward = false;
    updateStepping();
    updateIncrement();
    sendSeekStop();
}

void SeekModifier::onBackwardStart(SeekEvents::BackwardStart&)
{
    m_seekingBackward = true;
    m_seekingForward = false;
    updateStepping();
    updateIncrement();
    sendSeekStart();
}

void SeekModifier::onBackwardStop(SeekEvents::BackwardStop&)
{
    m_jumpCountdown = 0;
    m_seekingBackward = false;
    updateStepping();
    updateIncrement();
    sendSeekStop();
}

void SeekModifier::onSeekDirectionChange(PlaybackEvents::DirectionChange& event)
{
    m_seekDirection = event.direction;
    // The seek movement of a paused deck follows the new direction at once.
    updateIncrement();
}
