// MuteFadeOutEvents: the end of the reader's fade-out after a stop (sent on the audio thread).
#pragma once

#include "didiro/events/Event.h"

namespace MuteFadeOutEvents {

struct Stop : Event
{
};

} // namespace MuteFadeOutEvents
