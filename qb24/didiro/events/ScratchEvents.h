// ScratchEvents: the scratch controls' notices to a deck's stack (platter touch, ramps of the
// motorised platter, paused moves, scratch direction).
#pragma once

#include "didiro/events/Event.h"

#include <cstdint>

namespace ScratchEvents {

struct Start : Event
{
};
struct Stop : Event
{
};
struct StartMovePaused : Event
{
};
struct StopMovePaused : Event
{
};
struct RampUpStart : Event
{
};
struct RampUpStop : Event
{
};
struct RampDownStart : Event
{
};
struct RampDownStop : Event
{
};
struct DirectionChange : Event
{
    explicit DirectionChange(uint32_t d = 0) : direction(d) {}

    uint32_t direction; // 0 forward, 1 reverse
};

} // namespace ScratchEvents
