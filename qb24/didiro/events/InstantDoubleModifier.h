// InstantDoubleModifier: the position modifier with which a deck takes over the position of the
// deck it doubles: InstantDoubleEvents::Jump moves the play position to the event's beat position
// at once, as an absolute jump whose source is this modifier. Nothing per frame (it steps out).
// Audio thread, where the deck's events are dispatched.
#pragma once

#include "didiro/events/PositionModifierBase.h"

namespace InstantDoubleEvents {
struct Jump;
}

class InstantDoubleModifier : public PositionModifierBase
{
public:
    explicit InstantDoubleModifier(PositionModifierStack* stack);
    ~InstantDoubleModifier() override;

private:
    void onJump(InstantDoubleEvents::Jump& event);
};
