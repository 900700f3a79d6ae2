// SeekEvents: the deck's seek buttons (posted) and the seek modifier's start and stop notices
// (sent on the audio thread).
#pragma once

#include "didiro/events/Event.h"

namespace SeekEvents {

struct ForwardStart : Event
{
};
struct ForwardStop : Event
{
};
struct BackwardStart : Event
{
};
struct BackwardStop : Event
{
};
struct SeekStart : Event
{
};
struct SeekStop : Event
{
};

} // namespace SeekEvents
