// zulDj::LoopRegion: a loop as two beat positions with their set flags, whether it is engaged, and
// the state of the machine that decides, position by position, when playback is wrapped back into
// the loop. A value type copied between the loop modifiers, the loop controls and the loop events
// (a copy carries the wrap state with it). zulDj::LoopRollRegion is the loop roll's region, which
// wraps from wherever the position is. Plain data; each copy belongs to the thread that holds it.
// Nothing here throws or allocates: a broken value is refused (the call answers false), counted
// through DeckValueRefusals and logged from the idle thread.
#pragma once

#include <cstdint>

class BeatGrid;

namespace zulDj {

class LoopRegion
{
public:
    LoopRegion() = default;
    LoopRegion(const LoopRegion&) = default;
    LoopRegion& operator=(const LoopRegion&) = default;
    virtual ~LoopRegion() = default;

    // One step of the wrap machine on the position (beats) in the direction (0 forward, 1
    // reverse); true when the position was wrapped (and changed).
    virtual bool wrap(double& position, uint32_t direction)
    {
        return (this->*m_wrapState)(position, direction);
    }
    // Both boundaries are set.
    virtual bool isComplete() const { return startSet && endSet; }

    // Sets both boundaries and their flags, then validates. A start past the end, or a boundary
    // that is not finite, is refused: nothing changes and the answer is false.
    bool setStartEnd(double newStart, double newEnd);
    // Keeps the region sound: a boundary that is not finite is refused (cleared with its flag,
    // the region disengaged; false); a complete region with start > end gets them swapped.
    bool validate();
    // end - start of a complete region, else 0.
    double length() const { return isComplete() ? end - start : 0.0; }
    // Forward (direction 0): start <= position < end; reverse: start < position <= end. The set
    // flags are not looked at.
    bool containsPosition(double position, uint32_t direction) const
    {
        return direction == 0 ? (start <= position && position < end)
                              : (start < position && position <= end);
    }
    bool isInside(double position, uint32_t direction) const
    {
        return isComplete() && containsPosition(position, direction);
    }
    // The wrap machine after the region, the direction or the position changed other than by
    // playback: idle when not engaged or empty, else inside or outside of the position.
    void resetWrapState(uint32_t direction, double position);
    // Keeps the loop on the same audio when the grid is replaced (boundaries through sample
    // positions); a remap that would give a broken or reversed loop keeps the region as it was
    // (false). `active` and the wrap state stay.
    bool remapToGrid(const BeatGrid& newGrid, const BeatGrid& oldGrid);

    // The wrap machine's states (for tests and diagnostics).
    enum class WrapState { Idle, Outside, Inside };
    WrapState wrapState() const;

    double start = 0.0; // beats
    double end = 0.0;   // beats
    bool startSet = false;
    bool endSet = false;
    bool active = false; // engaged: playback is wrapped while inside

protected:
    using WrapHandler = bool (LoopRegion::*)(double&, uint32_t);
    bool wrapIdle(double& position, uint32_t direction);
    bool wrapOutside(double& position, uint32_t direction);
    bool wrapInside(double& position, uint32_t direction);
    // The modular wrap of a position past the far boundary (both loop kinds).
    bool wrapAcross(double& position, uint32_t direction) const;

    WrapHandler m_wrapState = &LoopRegion::wrapIdle;
};

class LoopRollRegion : public LoopRegion
{
public:
    // Wraps from wherever the position is while engaged, without entering first.
    bool wrap(double& position, uint32_t direction) override
    {
        if (!active || start == end)
            return false;
        return wrapAcross(position, direction);
    }
    bool isComplete() const override { return true; }
};

} // namespace zulDj
