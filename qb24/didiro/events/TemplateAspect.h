// TemplateAspect<T>: a payload mixin with one value. Named aspects derive from an instance and
// give the value its meaning, so that a handler can read one kind of payload from several event
// classes. Any thread (plain data of the event).
#pragma once

template <class T>
struct TemplateAspect
{
    TemplateAspect() = default;
    explicit TemplateAspect(const T& v) : value(v) {}
    virtual ~TemplateAspect() = default;

    T value{};
};
