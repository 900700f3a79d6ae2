// Acceptable and AcceptableEvent: the answer flag of requests that a dispatch handler may refuse.
// The handler sets the flag on the dispatching thread; completion handlers read it on the idle
// thread after the event came back.
#pragma once

#include "didiro/events/Event.h"

// Mixin: set by the dispatch handler that carries the request out.
struct Acceptable
{
    virtual ~Acceptable() = default;

    bool accepted = false;
};

// A request with no further payload that a handler may refuse.
struct AcceptableEvent : Event, Acceptable
{
};
