#include "didiro/deck/JumpModifier.h"

#include "didiro/events/JumpEvents.h"
#include "didiro/events/PositionModifierStack.h"

#include <cmath>

JumpModifier::JumpModifier(PositionModifierStack* stack) : PositionModifierBase(stack, JumpKind)
{
    EventManager& events = m_stack->eventManager();
    events.addHandler(this, &JumpModifier::onJump);
    events.addHandler(this, &JumpModifier::onJumpByBeats);
}

JumpModifier::~JumpModifier()
{
    EventManager& events = m_stack->eventManager();
    events.removeHandler(this, &JumpModifier::onJump);
    events.removeHandler(this, &JumpModifier::onJumpByBeats);
}

void JumpModifier::reset()
{
    m_jumpPending = false;
    m_pendingJumpBeats = 0.0;
}

void JumpModifier::onJump(JumpEvents::Jump& event)
{
    // A target that is not a number would leave the position undefined: the stack ignores it.
    m_stack->jump(event.value - m_stack->position(), *this);
}

void JumpModifier::onJumpByBeats(JumpEvents::JumpByBeats& event)
{
    if (!std::isfinite(event.value))
        return;
    m_jumpPending = true;
    m_pendingJumpBeats += event.value;
}

void JumpModifier::performPendingJump()
{
    const double beats = m_pendingJumpBeats;
    m_jumpPending = false;
    m_pendingJumpBeats = 0.0;
    m_stack->jump(beats, *this);
}
