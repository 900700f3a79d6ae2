// SlicerEvents: the slicer control's requests to the slicer modifier and the slicer's notices.
#pragma once

#include "didiro/events/LoopEvents.h"

namespace SlicerEvents {

struct Activate : Event, Acceptable
{
};
struct Deactivate : Event
{
};
struct Double : Event
{
};
struct Halve : Event
{
};
struct StopSlicing : Event
{
};
struct Fixed : TemplateEvent<bool>
{
    using TemplateEvent<bool>::TemplateEvent;
};
struct ForceToFixed : Event
{
};
// Slice 0 to 7.
struct PlaySlice : TemplateEvent<unsigned int>
{
    using TemplateEvent<unsigned int>::TemplateEvent;
};
// Slice 1 to 8; 0 for none.
struct ActiveSliceChanged : TemplateEvent<unsigned int>
{
    using TemplateEvent<unsigned int>::TemplateEvent;
};
// The slicer loop.
struct LoopChanged : Event, LoopEvents::LoopAspect
{
};
// The active slice's loop.
struct ActiveSliceLoopChanged : Event, LoopEvents::LoopAspect
{
};

} // namespace SlicerEvents
