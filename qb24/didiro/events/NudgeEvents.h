// NudgeEvents: temporary tempo nudges of the scratch and tempo controls.
#pragma once

#include "didiro/events/Event.h"

namespace NudgeEvents {

struct Start : Event
{
};
struct Stop : Event
{
};
// Nudge factor applied to the playing speed.
struct Nudge : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

} // namespace NudgeEvents
