// SlipModeEvents: slip-mode requests and the slip-mode modifier's notices (the shadow position
// that keeps running while a scratch, roll, held cue or loop plays).
#pragma once

#include "didiro/events/Event.h"

namespace SlipModeEvents {

struct ActiveChangeEvent : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct InActionChanged : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct SlipModePause : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
// The shadow position has reached the end of the audio (true) or left it.
struct SlipModeEnd : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
// The shadow position in beats.
struct BeatChanged : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};
// Offset in beats.
struct OffsetSlipModePosition : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};
struct LoopJumpEvent : Event
{
    double distance = 0.0;       // beats
    double shadowPosition = 0.0; // the new shadow position, beats
};

} // namespace SlipModeEvents
