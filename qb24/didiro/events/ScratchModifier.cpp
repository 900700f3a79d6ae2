#include "didiro/events/ScratchModifier.h"

#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/RampDownEvents.h"
#include "didiro/events/ScratchEvents.h"

#include <cmath>

ScratchModifier::ScratchModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, ScratchKind)
{
    EventManager& e = m_stack->eventManager();
    e.addHandler(this, &ScratchModifier::onStart);
    e.addHandler(this, &ScratchModifier::onStop);
    e.addHandler(this, &ScratchModifier::onStartMovePaused);
    e.addHandler(this, &ScratchModifier::onStopMovePaused);
    e.addHandler(this, &ScratchModifier::onInRampDown);
    e.addHandler(this, &ScratchModifier::onRampUpStart);
    e.addHandler(this, &ScratchModifier::onRampUpStop);
    e.addHandler(this, &ScratchModifier::onRampDownStart);
    e.addHandler(this, &ScratchModifier::onRampDownStop);
}

ScratchModifier::~ScratchModifier()
{
    EventManager& e = m_stack->eventManager();
    e.removeHandler(this, &ScratchModifier::onStart);
    e.removeHandler(this, &ScratchModifier::onStop);
    e.removeHandler(this, &ScratchModifier::onStartMovePaused);
    e.removeHandler(this, &ScratchModifier::onStopMovePaused);
    e.removeHandler(this, &ScratchModifier::onInRampDown);
    e.removeHandler(this, &ScratchModifier::onRampUpStart);
    e.removeHandler(this, &ScratchModifier::onRampUpStop);
    e.removeHandler(this, &ScratchModifier::onRampDownStart);
    e.removeHandler(this, &ScratchModifier::onRampDownStop);
}

double ScratchModifier::beatsPerDegree() const
{
    const BeatGrid* grid = m_stack->beatGrid().get();
    const double bpm = grid ? grid->averageBpm() : 0.0;
    return std::isfinite(bpm) ? bpm / 60.0 * 1.8 / 360.0 : 0.0;
}

void ScratchModifier::process(const double& position)
{
    if ((m_active || m_movePaused) && m_movementValues) {
        if (m_movementIndex >= m_movementCount)
            return;
        const double entry = m_movementValues[m_movementIndex++];
        const double distance = beatsPerDegree() * entry;
        if (std::isfinite(distance))
            m_stack->setPosition(m_stack->clampToPlayableRange(position + distance));
    }
    const double current = m_stack->position();
    (this->*m_directionDetector)(m_previousPosition, current);
    m_previousPosition = current;
}

void ScratchModifier::detectForward(double previous, double current)
{
    if (current < previous) {
        m_directionDetector = &ScratchModifier::detectBackward;
        sendDirection(1);
    }
}

void ScratchModifier::detectBackward(double previous, double current)
{
    if (previous < current) {
        m_directionDetector = &ScratchModifier::detectForward;
        sendDirection(0);
    }
}

void ScratchModifier::sendDirection(uint32_t direction)
{
    m_movementDirection = direction;
    ScratchEvents::DirectionChange event(direction);
    m_stack->eventManager().dispatchEvent(event);
}

void ScratchModifier::reset()
{
    m_active = false;
    m_movePaused = false;
    m_inRampDown = false;
    m_movementIndex = 0;
    m_movementValues = nullptr;
    m_movementCount = 0;
    m_movementDirection = 0;
    m_previousPosition = 0.0;
    m_directionDetector = &ScratchModifier::detectForward;
}

void ScratchModifier::prepareJump(const double& target, const PositionModifierBase&)
{
    m_previousPosition = target;
}

void ScratchModifier::setMovements(const double* values, uint32_t count)
{
    m_movementValues = values;
    m_movementCount = values ? count : 0;
    m_movementIndex = 0;
}

void ScratchModifier::onStart(ScratchEvents::Start&)
{
    m_active = true;
}

void ScratchModifier::onStop(ScratchEvents::Stop&)
{
    m_active = false;
    m_movementValues = nullptr;
}

void ScratchModifier::onStartMovePaused(ScratchEvents::StartMovePaused&)
{
    if (!m_movePaused && !m_inRampDown)
        m_movePaused = true;
}

void ScratchModifier::onStopMovePaused(ScratchEvents::StopMovePaused&)
{
    m_movePaused = false;
}

void ScratchModifier::onInRampDown(RampDownEvents::InRampDown& event)
{
    m_inRampDown = event.value;
}

void ScratchModifier::onRampUpStart(ScratchEvents::RampUpStart&)
{
    m_active = true;
}

void ScratchModifier::onRampUpStop(ScratchEvents::RampUpStop&)
{
    m_active = false;
    m_movementValues = nullptr;
}

void ScratchModifier::onRampDownStart(ScratchEvents::RampDownStart&)
{
    m_active = true;
}

void ScratchModifier::onRampDownStop(ScratchEvents::RampDownStop&)
{
    m_active = false;
    m_movementValues = nullptr;
}
