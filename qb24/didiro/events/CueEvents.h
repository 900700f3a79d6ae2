// CueEvents: cue and quick-cue requests of the deck controls (posted) and the cue notices among
// the modifiers (sent on the audio thread). Positions are beats.
#pragma once

#include "didiro/events/Event.h"

#include <cstdint>

namespace CueEvents {

// The cue modifier fills in the cue position.
struct RequestCue : Event
{
    double position = 0.0;
};

// The quick-cue modifier fills in the position of the quick cue.
struct RequestQuickCue : Event
{
    RequestQuickCue() = default;
    explicit RequestQuickCue(uint32_t i) : index(i) {}

    uint32_t index = 0;
    double position = 0.0;
};

struct TriggerCue : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

struct TriggerQuickCue : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

struct ReleaseCue : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

struct ReleaseQuickCue : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

struct PlayStutter : TemplateEvent<double>
{
    using TemplateEvent<double>::TemplateEvent;
};

// Cueing (a cue or quick-cue preview runs).
struct StateChanged : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};

} // namespace CueEvents
