// Events of the motorised platter: the deck's play state, motor, layer and nudge threshold for
// the platter control (its own manager), and the motor state for the playback modifier (sent to
// the deck's stack on the idle thread).
#pragma once

#include "didiro/events/Event.h"

#include <cstdint>

// The deck's play state, 1 to 4.
struct PlayStateChangeEvent : Event
{
    explicit PlayStateChangeEvent(uint32_t s = 0) : state(s) {}

    uint32_t state;
};

// The external platter motor drives the deck.
struct MotorStateChangeEvent : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};

struct HighNudgeThresholdEvent : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};

struct LayerActiveChangeEvent : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
