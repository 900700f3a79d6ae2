// Event and TemplateEvent<T>: the base of the typed deck events and the event with one value.
// An event is created by its poster on any thread, dispatched on the audio thread and completed
// and deleted on the idle thread (or sent synchronously on the sender's thread).
#pragma once

// Base of every event class. An event is identified by its most-derived class; handlers are
// registered for that exact class.
struct Event
{
    Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;

    // Set by every dispatch and completion, queued or synchronous.
    bool handled = false;
};

// An event with one payload value.
template <class T>
struct TemplateEvent : Event
{
    TemplateEvent() = default;
    explicit TemplateEvent(const T& v) : value(v) {}

    T value{};
};
