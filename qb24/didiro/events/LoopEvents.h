// LoopEvents: loop requests of the loop controls (posted; the loop modifier answers in the
// event's region and accepted flag) and the loop notices among the modifiers.
#pragma once

#include "didiro/events/Acceptable.h"
#include "didiro/events/LoopRegion.h"
#include "didiro/events/TemplateAspect.h"

#include <vector>

namespace LoopEvents {

// The loop a request concerns or, after the loop modifier handled it, the resulting loop.
struct LoopAspect
{
    LoopAspect() = default;
    explicit LoopAspect(const zulDj::LoopRegion& r) : region(r) {}
    virtual ~LoopAspect() = default;

    zulDj::LoopRegion region;
};

// Auto-loop length index or loop slot.
struct IndexAspect : TemplateAspect<int>
{
    int& index() { return value; }
    int index() const { return value; }
};

// Measure from the loop start.
struct FromStartAspect : TemplateAspect<bool>
{
    bool& fromStart() { return value; }
    bool fromStart() const { return value; }
};

// Jump into the loop.
struct JumpAspect : TemplateAspect<bool>
{
    bool& jump() { return value; }
    bool jump() const { return value; }
};

// Smart loop-out.
struct SmartModeAspect : TemplateAspect<bool>
{
    bool& smartMode() { return value; }
    bool smartMode() const { return value; }
};

struct SavedLoopsAspect
{
    virtual ~SavedLoopsAspect() = default;

    std::vector<zulDj::LoopRegion> loops;
};

struct Enable : Event, LoopAspect, Acceptable
{
};
struct EnableClosest : Event, LoopAspect, SavedLoopsAspect, Acceptable
{
};
struct Disable : Event, LoopAspect, Acceptable
{
};
struct Delete : Event, LoopAspect
{
};
struct DeleteLoopOut : Event, LoopAspect, Acceptable
{
};
struct Reloop : Event, LoopAspect, Acceptable
{
};
struct SetLoopIn : Event, LoopAspect, Acceptable
{
};
struct SetLoopOut : Event, LoopAspect, SmartModeAspect, Acceptable
{
};
struct HalveLoop : Event, LoopAspect, Acceptable
{
};
struct DoubleLoop : Event, LoopAspect, Acceptable
{
};
struct ShiftLeft : Event, LoopAspect, Acceptable
{
};
struct ShiftRight : Event, LoopAspect, Acceptable
{
};
struct CreateAutoLoop : Event, LoopAspect, IndexAspect, FromStartAspect, Acceptable
{
};
struct ChangeAutoLoopLength : Event, LoopAspect, IndexAspect, FromStartAspect, Acceptable
{
};
struct ChangeAutoLoopLengthDeferred : Event, LoopAspect, IndexAspect, FromStartAspect, Acceptable
{
};
struct HalveAutoLoop : Event, LoopAspect, Acceptable
{
};
struct DoubleAutoLoop : Event, LoopAspect, Acceptable
{
};
struct HalveLoopDeferred : Event, TemplateAspect<bool>
{
};
struct HalveAutoLoopDeferred : Event, TemplateAspect<bool>
{
};
struct ChangeAutoLoop : Event, LoopAspect, JumpAspect
{
};
struct CreateLoopAt : Event, LoopAspect, JumpAspect
{
};
// The loop modifier's current loop.
struct LoopChanged : Event, LoopAspect
{
    LoopChanged() = default;
    explicit LoopChanged(const zulDj::LoopRegion& r) : LoopAspect(r) {}
};
struct ActiveChangedEvent : Event, TemplateAspect<bool>
{
};

} // namespace LoopEvents
