// MemberFunctionHandler<Receiver, E>: calls a member function of a receiver with the event
// converted to its registered class E. Owned by the EventManager; called on the dispatching or
// completing thread.
#pragma once

#include "didiro/events/HandlerFunctionBase.h"

template <class Receiver, class E>
class MemberFunctionHandler final : public HandlerFunctionBase
{
public:
    using Function = void (Receiver::*)(E&);

    MemberFunctionHandler(Receiver* r, Function f) : receiver(r), function(f) {}

    void call(Event& event) override { (receiver->*function)(static_cast<E&>(event)); }

    bool matches(const Receiver* r, Function f) const { return receiver == r && function == f; }

    Receiver* receiver; // not owned
    Function function;
};
