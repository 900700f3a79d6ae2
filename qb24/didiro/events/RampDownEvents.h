// RampDownEvents: the brake time of the deck (sent by the track deck control on the idle thread)
// and the ramp-down state notice among the modifiers.
#pragma once

#include "didiro/events/Event.h"

namespace RampDownEvents {

struct ChangeRampTime : Event
{
    explicit ChangeRampTime(double seconds = 0.0) : rampTime(seconds) {}

    double rampTime; // brake time in seconds; 0 while the platter motor drives the deck
};

struct InRampDown : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};

} // namespace RampDownEvents
