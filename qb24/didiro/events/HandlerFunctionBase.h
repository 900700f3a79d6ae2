// HandlerFunctionBase: one registered event handler, owned by the EventManager that holds it.
// Called on the thread that dispatches or completes the event.
#pragma once

struct Event;

class HandlerFunctionBase
{
public:
    virtual ~HandlerFunctionBase() = default;
    virtual void call(Event& event) = 0;
};
