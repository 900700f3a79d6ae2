// ChannelDJFxEvents: the DJ-effect controls' requests to a mixer channel's effect stage, posted
// to the effect channel's own manager.
#pragma once

#include "didiro/events/DJFxInterface.h"
#include "didiro/events/Event.h"
#include "didiro/events/TemplateAspect.h"

namespace ChannelDJFxEvents {

struct TurnOn : Event
{
};
struct TurnOff : Event
{
};
struct EffectChange : Event, TemplateAspect<DJFxInterface::FxType>
{
};
// Amount 0 to 1.
struct AmountChange : Event, TemplateAspect<float>
{
};
// Mix 0 to 1.
struct MixChange : Event, TemplateAspect<float>
{
};
struct RateChange : Event
{
    float bpm = 120.0f; // tempo in beats per minute
    float beats = 1.0f; // length in beats
};

} // namespace ChannelDJFxEvents
