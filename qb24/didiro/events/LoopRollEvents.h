// LoopRollEvents: the loop-roll control's divider request (posted, answered by the loop-roll
// modifier) and the roll's activity notice among the modifiers.
#pragma once

#include "didiro/events/Acceptable.h"

#include <cstdint>

namespace LoopRollEvents {

struct ActiveChanged : Event
{
    explicit ActiveChanged(bool isActive = false) : active(isActive) {}

    bool active;
};

struct DividerChange : Event, Acceptable
{
    uint32_t divider = 0; // requested
    // Reply of the loop-roll modifier.
    bool rollActive = false;
    double start = 0.0; // beats
    double end = 0.0;   // beats
};

} // namespace LoopRollEvents
