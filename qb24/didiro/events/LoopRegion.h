// zulDj::LoopRegion: a loop as two beat positions with their set flags and whether it is engaged;
// a value type copied between the loop modifiers, the loop controls and the loop events. Plain
// data; each copy belongs to the thread that holds it.
#pragma once

#include <cstdint>

namespace zulDj {

class LoopRegion
{
public:
    LoopRegion() = default;
    LoopRegion(const LoopRegion&) = default;
    LoopRegion& operator=(const LoopRegion&) = default;
    virtual ~LoopRegion() = default;

    // Both boundaries are set.
    virtual bool isComplete() const { return startSet && endSet; }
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

    double start = 0.0; // beats
    double end = 0.0;   // beats
    bool startSet = false;
    bool endSet = false;
    bool active = false; // engaged: playback is wrapped while inside
};

} // namespace zulDj
