#include "didiro/events/InstantDoubleModifier.h"

#include "didiro/events/JumpEvents.h"
#include "didiro/events/PositionModifierStack.h"

InstantDoubleModifier::InstantDoubleModifier(PositionModifierStack* stack)
    : PositionModifierBase(stack, InstantDoubleKind)
{
    setSampleRate(44100.0);
    setStepped(false);
    m_stack->eventManager().addHandler(this, &InstantDoubleModifier::onJump);
}

InstantDoubleModifier::~InstantDoubleModifier()
{
    m_stack->eventManager().removeHandler(this, &InstantDoubleModifier::onJump);
}

void InstantDoubleModifier::onJump(InstantDoubleEvents::Jump& event)
{
    // The stack ignores a target that is not a number.
    m_stack->jump(event.value - m_stack->position(), *this);
}
