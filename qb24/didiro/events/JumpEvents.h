// JumpEvents and InstantDoubleEvents: requests to move a deck's play position (beats).
#pragma once

#include "didiro/events/Event.h"

namespace JumpEvents {

// Target beat position (absolute).
struct Jump : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

// Distance in beats.
struct JumpByBeats : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

} // namespace JumpEvents

namespace InstantDoubleEvents {

// Target beat position (absolute) of a deck doubled from another.
struct Jump : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

} // namespace InstantDoubleEvents
